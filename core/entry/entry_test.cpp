#include "core/entry/entry.h"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/entry/listing_filter.h"
#include "core/path/path.h"

namespace vorna::core {
namespace {

TEST(Entry, MakeTakesNameAndHiddenFlagFromPath) {
    const Entry dotfile = Entry::make("/home/u/.bashrc", true);
    EXPECT_EQ(dotfile.name(), ".bashrc");
    EXPECT_TRUE(dotfile.hidden);

    const Entry file = Entry::make("/home/u/a.txt", true);
    EXPECT_EQ(file.name(), "a.txt");
    EXPECT_FALSE(file.hidden);
    EXPECT_EQ(file.kind_label, 0);
    EXPECT_FALSE(file.size || file.modified || file.display_name() || file.trash_identity());

    const Entry root = Entry::make("/", false);
    EXPECT_EQ(root.name(), "");
    EXPECT_FALSE(root.hidden);
    EXPECT_FALSE(root.is_file);
}

// A name set apart from the path stays when the path changes; one equal to
// the path's last component is not kept, so it follows the path as a made
// entry's does.
TEST(Entry, ANameSetApartStaysWhenThePathChanges) {
    const struct {
        std::string_view path;
        std::optional<std::string> set;
        std::string_view moved_to;
        std::string_view name_after;
    } cases[] = {
        {"/d/a.txt", std::nullopt, "/e/c.txt", "c.txt"},
        {"/d/a.txt", "b.txt", "/e/c.txt", "b.txt"},
        {"/d/a.txt", "a.txt", "/e/c.txt", "c.txt"},
        {"/d/a.txt", "", "/e/c.txt", ""},
        {"/d/a.txt", "A.TXT", "/e/a.txt", "A.TXT"},
        {"/", "", "/e/c.txt", "c.txt"},
        {"/d/sub/", "sub", "/e/c.txt", "c.txt"},
        {"C:\\d\\a.txt", "a.txt", "C:\\d\\c.txt", "c.txt"},
    };
    for (const auto& c : cases) {
        Entry entry = Entry::make(c.path, true);
        if (c.set) entry.set_name(*c.set);
        EXPECT_EQ(entry.name(), c.set ? std::string_view(*c.set) : path_file_name(c.path)) << c.path;
        entry.path = std::string(c.moved_to);
        EXPECT_EQ(entry.name(), c.name_after) << c.path << " " << c.set.value_or("(none)");
    }

    // Setting the path's own name again lets go of the one kept apart.
    Entry entry = Entry::make("/d/a.txt", true);
    entry.set_name("b.txt");
    entry.set_name("a.txt");
    entry.path = "/e/c.txt";
    EXPECT_EQ(entry.name(), "c.txt");
}

// Entries are equal by the names they read, however the name is held.
TEST(Entry, EqualityComparesTheNameAsRead) {
    const Entry made = Entry::make("/d/a", true);
    Entry moved = Entry::make("/x/b", true);
    moved.set_name("a");
    moved.path = "/d/a";
    EXPECT_EQ(moved, made);
    Entry renamed = made;
    renamed.set_name("b");
    EXPECT_NE(renamed, made);
    Entry copy = renamed;
    EXPECT_EQ(copy, renamed);
    EXPECT_EQ(copy.name(), "b");
}

std::vector<std::string> names_of(const std::vector<const Entry*>& entries) {
    std::vector<std::string> names;
    for (const Entry* e : entries) names.emplace_back(e->name());
    return names;
}

// Times are held in eight bytes; they must answer as std::optional<double>
// does for every double, the awkward ones included.
TEST(Entry, AnOptionalTimeAnswersAsAnOptionalDouble) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::optional<double>> values = {
        std::nullopt, 0.0, -0.0, 1700000000.25, -1.5, nan, -nan, inf, -inf,
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::signaling_NaN()};
    for (const std::optional<double>& a : values) {
        const OptionalTime time = a;
        ASSERT_EQ(time.has_value(), a.has_value()) << a.value_or(0);
        const std::optional<double> back = time;
        if (a) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(*a)) << *a;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(time.value_or(7)), std::bit_cast<std::uint64_t>(*a));
        } else {
            EXPECT_EQ(time.value_or(7), 7);
            EXPECT_THROW((void)time.value(), std::bad_optional_access);
        }
        for (const std::optional<double>& b : values) {
            EXPECT_EQ(time == OptionalTime(b), a == b) << a.value_or(-7) << " " << b.value_or(-7);
            EXPECT_EQ(time == b, a == b);
            if (b) EXPECT_EQ(time == *b, a == *b);
        }
    }
    Entry entry = Entry::make("/d/a", true);
    entry.modified = 5.5;
    EXPECT_EQ(entry.modified, 5.5);
    entry.modified = std::nullopt;
    EXPECT_EQ(entry.modified, std::nullopt);
    static_assert(sizeof(OptionalTime) == sizeof(double));
}

// Sizes are held in eight bytes: absent, 0 and the largest sizes must stay
// apart and answer, compare and order as std::optional<std::uint64_t> does;
// the one value that stands for absence, given, stays a size.
TEST(Entry, AnOptionalSizeAnswersAsAnOptionalCount) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::vector<std::optional<std::uint64_t>> values = {std::nullopt, 0, 1, (std::uint64_t{1} << 63) - 1,
                                                              OptionalSize::largest};
    for (const std::optional<std::uint64_t>& a : values) {
        const OptionalSize size = a;
        ASSERT_EQ(size.has_value(), a.has_value());
        EXPECT_EQ(std::optional<std::uint64_t>(size), a);
        EXPECT_EQ(size.value_or(7), a.value_or(7));
        if (!a) EXPECT_THROW((void)size.value(), std::bad_optional_access);
        for (const std::optional<std::uint64_t>& b : values) {
            EXPECT_EQ(size == OptionalSize(b), a == b);
            EXPECT_EQ(size == b, a == b);
            EXPECT_EQ(size < OptionalSize(b), a < b);
        }
    }
    const OptionalSize given_max = max;
    EXPECT_TRUE(given_max.has_value());
    EXPECT_EQ(*given_max, OptionalSize::largest);
    EXPECT_EQ(given_max, max);

    Entry entry = Entry::make("/d/a", true);
    entry.size = 0;
    Entry copy = entry;
    EXPECT_EQ(copy, entry);
    EXPECT_EQ(copy.size, 0u);
    copy.size = std::nullopt;
    EXPECT_NE(copy, entry);
    EXPECT_FALSE(copy.size);
    static_assert(sizeof(OptionalSize) == sizeof(std::uint64_t));
}

// The five rarely set texts share one record: each setter must reach its own
// text only, the record must go once all five are absent again, copies must
// not share it, and equality must read the texts rather than the record.
TEST(Entry, RarelySetTextsAnswerAsFiveOwnFields) {
    using Getter = const OptionalText& (Entry::*)() const;
    using Setter = void (Entry::*)(OptionalText);
    using TextsSetter = void (EntryRareFields::*)(OptionalText);
    struct Field {
        Getter get;
        Setter set;
        TextsSetter set_apart;
    };
    const std::vector<Field> fields = {
        {&Entry::display_name, &Entry::set_display_name, &EntryRareFields::set_display_name},
        {&Entry::version, &Entry::set_version, &EntryRareFields::set_version},
        {&Entry::description, &Entry::set_description, &EntryRareFields::set_description},
        {&Entry::trash_identity, &Entry::set_trash_identity, &EntryRareFields::set_trash_identity},
        {&Entry::original_location, &Entry::set_original_location, &EntryRareFields::set_original_location},
    };
    struct Step {
        std::size_t field;
        std::optional<std::string> text;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"none set", {}},
        {"absent set on none", {{2, std::nullopt}}},
        {"display name", {{0, "Shown"}}},
        {"version", {{1, "1.2"}}},
        {"description", {{2, "a note"}}},
        {"trash identity", {{3, "1:2:3.4"}}},
        {"original location", {{4, "/home/u"}}},
        {"empty text is set", {{1, ""}}},
        {"all set", {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}}},
        {"set then cleared", {{3, "x"}, {3, std::nullopt}}},
        {"two set, one cleared", {{0, "a"}, {4, "e"}, {0, std::nullopt}}},
        {"all set then all cleared",
         {{0, "a"},
          {1, "b"},
          {2, "c"},
          {3, "d"},
          {4, "e"},
          {4, std::nullopt},
          {0, std::nullopt},
          {2, std::nullopt},
          {1, std::nullopt},
          {3, std::nullopt}}},
        {"replaced", {{2, "old"}, {2, "new"}}},
    };
    const Entry fresh = Entry::make("/d/a", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry entry = fresh;
        EntryRareFields texts;
        std::vector<std::optional<std::string>> expected(fields.size());
        for (const Step& step : c.steps) {
            (entry.*fields[step.field].set)(step.text);
            (texts.*fields[step.field].set_apart)(step.text);
            expected[step.field] = step.text;
        }
        bool any = false;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const OptionalText& got = (entry.*fields[f].get)();
            EXPECT_EQ(got.has_value(), expected[f].has_value()) << f;
            if (got && expected[f]) EXPECT_EQ(*got, *expected[f]) << f;
            any = any || expected[f].has_value();
        }
        EXPECT_EQ(entry == fresh, !any);

        // The record the texts live in is freed once all five are absent.
        EXPECT_EQ(texts.holds_record(), any);
        EXPECT_EQ(texts == EntryRareFields{}, !any);

        // A copy holds its own texts: changing it leaves the original alone.
        Entry copy = entry;
        EXPECT_EQ(copy, entry);
        copy.set_description("changed");
        EXPECT_EQ(entry.description().has_value(), expected[2].has_value());
        if (expected[2]) EXPECT_EQ(*entry.description(), *expected[2]);
        EXPECT_NE(copy, entry);
        copy = entry;
        EXPECT_EQ(copy, entry);
        Entry moved = std::move(copy);
        EXPECT_EQ(moved, entry);
    }
    // The time an item came to its folder and a name kept apart share the
    // record: it stays while either is set.
    EntryRareFields timed;
    timed.set_display_name("a");
    timed.set_added(5.0);
    timed.set_display_name(std::nullopt);
    EXPECT_TRUE(timed.holds_record());
    EXPECT_EQ(timed.added(), 5.0);
    timed.set_name("kept");
    timed.set_added(std::nullopt);
    EXPECT_TRUE(timed.holds_record());
    timed.set_name(std::nullopt);
    EXPECT_FALSE(timed.holds_record());
    Entry dated = fresh;
    dated.set_added(5.0);
    EXPECT_NE(dated, fresh);
    dated.set_added(std::nullopt);
    EXPECT_EQ(dated, fresh);
    static_assert(sizeof(EntryRareFields) == sizeof(void*));
}

TEST(Entry, ListingFilter) {
    std::vector<Entry> entries = {
        Entry::make("/d/Report.PDF", true),  Entry::make("/d/.report-cache", true), Entry::make("/d/photos", false),
        Entry::make("/d/zeta.txt", true),    Entry::make("/d/résumé.docx", true),   Entry::make("/d/song.mp3", true),
    };
    entries[3].set_display_name("Quarterly report");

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
