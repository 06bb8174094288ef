// Listing the locations of tabs over the real file system and a real tags.json.
#include "core/locations/location_listing.h"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "core/screen/load_listing.h"
#include "core/stores/recents.h"
#include "core/text/kind_names.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

class SharedFails final : public SharedSource {
public:
    FsResult<std::vector<std::string>> list(std::string_view) const override { return os_fail(EACCES); }
};

class LocationListingTest : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::RealCoreOs os;
    DiskFileSystem disk{os};
    std::shared_ptr<TagStore> tags = std::make_shared<TagStore>(TagStore::open(temp / "data" / "tags.json"));
    OsSources sources{.root = temp.path().string(), .recents = temp / "data" / "recents.json", .tags = tags};

    LocationResult list(const Location& location, UiLanguage language = UiLanguage::English) {
        return list_os_location(language, disk, sources, location);
    }
    static Strings names(const LocationEntries& listing) {
        Strings out;
        for (const Entry& entry : listing.entries) out.emplace_back(entry.name());
        return out;
    }
};

TEST_F(LocationListingTest, AFolderComesWithKindNamesAndTags) {
    const auto report = temp.write_file("f/Report.PDF", "x");
    temp.make_folder("f/Photos.app");
    ASSERT_TRUE(tags->set_tags(report.string(), Strings{"work"}));
    const auto listed = list(Location{Location::Folder{(temp / "f").string()}});
    ASSERT_TRUE(listed);
    std::map<std::string, std::string> labels;
    for (const Entry& entry : listed->entries)
        labels[std::string(entry.name())] = kind_name_ko(entry.kind_label, entry.name());
    EXPECT_EQ(labels, (std::map<std::string, std::string>{{"Photos.app", "폴더"}, {"Report.PDF", "PDF 문서"}}));
    EXPECT_EQ(listed->tags, (TagsByPathKey{{path_key(report.string()), {"work"}}}));

    const auto failed = list(Location{Location::Folder{(temp / "gone").string()}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "The folder could not be found.");
}

TEST_F(LocationListingTest, RecentListsWhatStillExistsAndLeavesTheStoreAlone) {
    const auto kept = temp.write_file("kept.txt", "12345");
    const auto gone = temp / "gone.txt";
    const auto dangling = temp / "dangling";
    std::filesystem::create_symlink("/nowhere/at/all", dangling);
    ASSERT_TRUE(record_recent_visit(*sources.recents, kept.string(), 10));
    ASSERT_TRUE(record_recent_visit(*sources.recents, gone.string(), 20));
    ASSERT_TRUE(record_recent_visit(*sources.recents, dangling.string(), 30));
    ASSERT_TRUE(tags->set_tags(kept.string(), Strings{"t"}));
    const std::string before = vorna::testing::read_file(*sources.recents);

    const auto listed = list(Location{Location::Recent{}});
    ASSERT_TRUE(listed);
    ASSERT_EQ(names(*listed), (Strings{"dangling", "kept.txt"}));
    EXPECT_TRUE(listed->entries[0].is_file);
    EXPECT_EQ(listed->entries[0].size, std::string("/nowhere/at/all").size());
    EXPECT_EQ(listed->entries[0].last_used, 30);
    EXPECT_EQ(listed->entries[1].last_used, 10);
    EXPECT_EQ(listed->tags.size(), 1U);
    EXPECT_EQ(vorna::testing::read_file(*sources.recents), before);

    sources.recents.reset();
    EXPECT_TRUE(list(Location{Location::Recent{}})->entries.empty());
}

TEST_F(LocationListingTest, EntriesFromPathsTakeTheirMetadata) {
    const auto folder = temp.make_folder("sub");
    const auto old = temp.write_file("old.txt", "x");
    const struct utimbuf before_1970 {-100, -100};
    ASSERT_EQ(::utime(old.c_str(), &before_1970), 0);

    const auto folder_entry = entry_from_path(folder.string());
    ASSERT_TRUE(folder_entry);
    EXPECT_FALSE(folder_entry->is_file);
    EXPECT_EQ(folder_entry->size, std::nullopt);
    EXPECT_TRUE(folder_entry->modified);
    const auto old_entry = entry_from_path(old.string());
    ASSERT_TRUE(old_entry);
    EXPECT_EQ(old_entry->modified, std::nullopt);
    EXPECT_EQ(old_entry->size, 1U);
    EXPECT_EQ(entry_from_path((temp / "missing").string()), std::nullopt);
}

TEST_F(LocationListingTest, SharedIsNotSupportedHereAndAFailingSourceIsNamed) {
    const struct {
        UiLanguage language;
        const char* message;
    } cases[] = {{UiLanguage::English, "This location is not supported yet."},
                 {UiLanguage::Korean, "이 위치는 아직 지원하지 않습니다."},
                 {UiLanguage::German, "Dieser Ort wird noch nicht unterstützt."}};
    for (const auto& c : cases) {
        const auto answer = run_os_listing_effect(
            c.language, disk, sources, {ScreenEffect::LoadListing{Location{Location::Shared{}}, 4, 8}});
        ASSERT_TRUE(answer);
        const auto& failed = std::get<ScreenCommand::ListingFailed>(answer->value);
        EXPECT_EQ(failed.message, c.message);
        EXPECT_EQ(failed.tab_id, 4U);
        EXPECT_EQ(failed.token, 8U);
    }
    sources.shared = std::make_shared<SharedFails>();
    const auto failed = list(Location{Location::Shared{}}, UiLanguage::English);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message,
              "Shared items could not be read. (You do not have permission. (Permission denied, os error 13))");
}

TEST_F(LocationListingTest, TheRunnerAnswersListingsWithTagsAndPassesOtherEffectsOn) {
    const auto file = temp.write_file("f/a.txt", "abc");
    ASSERT_TRUE(tags->set_tags(file.string(), Strings{"x"}));
    const auto answer = run_os_listing_effect(UiLanguage::English, disk, sources,
                                              {ScreenEffect::LoadListing{Location{Location::Folder{(temp / "f").string()}}, 7, 42}});
    ASSERT_TRUE(answer);
    const auto& loaded = std::get<ScreenCommand::ListingLoaded>(answer->value);
    EXPECT_EQ(loaded.tab_id, 7U);
    EXPECT_EQ(loaded.token, 42U);
    EXPECT_EQ(loaded.tags.at(path_key(file.string())), Strings{"x"});

    const auto children = run_os_listing_effect(UiLanguage::English, disk, sources,
                                                {ScreenEffect::LoadChildren{(temp / "f").string(), 5}});
    ASSERT_TRUE(children);
    EXPECT_EQ(std::get<ScreenCommand::ChildrenLoaded>(children->value).entries.size(), 1U);
    EXPECT_EQ(run_os_listing_effect(UiLanguage::English, disk, sources, {ScreenEffect::PersistWorkspace{}}),
              std::nullopt);
    // Without a Trash source the Trash is not listable.
    const auto trash = run_os_listing_effect(UiLanguage::English, disk, sources,
                                             {ScreenEffect::LoadListing{Location{Location::Trash{}}, 1, 1}});
    EXPECT_EQ(std::get<ScreenCommand::ListingFailed>(trash->value).message, "This location is not supported yet.");
}

} // namespace
} // namespace vorna::core
