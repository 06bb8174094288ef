#include "core/entry/entry.h"

#include <gtest/gtest.h>

#include "core/entry/listing_filter.h"

namespace vorna::core {
namespace {

TEST(Entry, MakeTakesNameAndHiddenFlagFromPath) {
    const Entry dotfile = Entry::make("/home/u/.bashrc", true);
    EXPECT_EQ(dotfile.name, ".bashrc");
    EXPECT_TRUE(dotfile.hidden);

    const Entry file = Entry::make("/home/u/a.txt", true);
    EXPECT_EQ(file.name, "a.txt");
    EXPECT_FALSE(file.hidden);
    EXPECT_EQ(file.kind_label, 0);
    EXPECT_FALSE(file.size || file.modified || file.display_name || file.trash_identity);

    const Entry root = Entry::make("/", false);
    EXPECT_EQ(root.name, "");
    EXPECT_FALSE(root.hidden);
    EXPECT_FALSE(root.is_file);
}

std::vector<std::string> names_of(const std::vector<const Entry*>& entries) {
    std::vector<std::string> names;
    for (const Entry* e : entries) names.push_back(e->name);
    return names;
}

TEST(Entry, ListingFilter) {
    std::vector<Entry> entries = {
        Entry::make("/d/Report.PDF", true),  Entry::make("/d/.report-cache", true), Entry::make("/d/photos", false),
        Entry::make("/d/zeta.txt", true),    Entry::make("/d/résumé.docx", true),   Entry::make("/d/song.mp3", true),
    };
    entries[3].display_name = "Quarterly report";

    using Names = std::vector<std::string>;
    EXPECT_EQ(names_of(filter_listing_entries(entries, {})),
              (Names{"Report.PDF", "photos", "zeta.txt", "résumé.docx", "song.mp3"}));
    EXPECT_EQ(names_of(filter_listing_entries(entries, {.show_hidden = true})).size(), entries.size());
    // A hidden entry stays hidden even when the text matches it; the display
    // name counts when the name does not match.
    EXPECT_EQ(names_of(filter_listing_entries(entries, {.text = "REPORT"})), (Names{"Report.PDF", "zeta.txt"}));
    EXPECT_EQ(names_of(filter_listing_entries(entries, {.text = "resume"})), Names{"résumé.docx"});
    // With a text, the kind selection narrows; without one it is not consulted.
    EXPECT_EQ(names_of(filter_listing_entries(entries, {.text = "report", .kinds = 8})), Names{"Report.PDF"});
    EXPECT_EQ(names_of(filter_listing_entries(entries, {.text = "o", .kinds = 2 | 64})), (Names{"photos", "song.mp3"}));
    EXPECT_EQ(names_of(filter_listing_entries(entries, {.kinds = 64})).size(), 5u);
}

}  // namespace
}  // namespace vorna::core
