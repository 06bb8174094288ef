// The screen state's listing effects run over the real Linux CoreOs.
#include "core/screen/load_listing.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

class LoadListingTest : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::RealCoreOs os;
    DiskFileSystem disk{os};

    std::optional<ScreenCommand> run(ScreenEffect effect, UiLanguage language = UiLanguage::English) {
        return run_load_listing(language, disk, effect);
    }
};

TEST_F(LoadListingTest, AFolderAnswersWithItsEntriesUnderTheSameTabAndToken) {
    temp.write_file("f/a.txt", "abc");
    temp.make_folder("f/sub");
    const auto answer = run({ScreenEffect::LoadListing{Location{Location::Folder{(temp / "f").string()}}, 7, 42}});
    ASSERT_TRUE(answer);
    const auto* loaded = std::get_if<ScreenCommand::ListingLoaded>(&answer->value);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->tab_id, 7u);
    EXPECT_EQ(loaded->token, 42u);
    EXPECT_TRUE(loaded->tags.empty());
    std::map<std::string, std::optional<std::uint64_t>> sizes;
    for (const Entry& entry : loaded->entries) sizes[std::string(entry.name())] = entry.size;
    EXPECT_EQ(sizes, (std::map<std::string, std::optional<std::uint64_t>>{{"a.txt", 3}, {"sub", std::nullopt}}));
}

TEST_F(LoadListingTest, FailuresAndOtherPlacesAnswerListingFailed) {
    struct Case {
        Location location;
        UiLanguage language;
        std::string message;
    };
    const std::vector<Case> cases = {
        {Location{Location::Folder{(temp / "gone").string()}}, UiLanguage::English, "The folder could not be found."},
        {Location{Location::Trash{}}, UiLanguage::English, "This location is not supported yet."},
        {Location{Location::Tag{"red"}}, UiLanguage::Korean, "이 위치는 아직 지원하지 않습니다."},
        {Location{Location::Shared{}}, UiLanguage::German, "Dieser Ort wird noch nicht unterstützt."},
    };
    for (const Case& c : cases) {
        const auto answer = run({ScreenEffect::LoadListing{c.location, 3, 9}}, c.language);
        ASSERT_TRUE(answer);
        const auto* failed = std::get_if<ScreenCommand::ListingFailed>(&answer->value);
        ASSERT_NE(failed, nullptr) << c.message;
        EXPECT_EQ(failed->message, c.message);
        EXPECT_EQ(failed->tab_id, 3u);
        EXPECT_EQ(failed->token, 9u);
    }
}

TEST_F(LoadListingTest, ChildrenOfAnUnreadableFolderAreEmptyAndOtherEffectsGetNoAnswer) {
    temp.write_file("f/x", "1");
    for (const auto& [folder, count] : {std::pair{(temp / "f").string(), 1u}, {(temp / "gone").string(), 0u}}) {
        const auto answer = run({ScreenEffect::LoadChildren{folder, 5}});
        ASSERT_TRUE(answer);
        const auto& children = std::get<ScreenCommand::ChildrenLoaded>(answer->value);
        EXPECT_EQ(children.folder, folder);
        EXPECT_EQ(children.tab_id, 5u);
        EXPECT_EQ(children.entries.size(), count);
    }
    EXPECT_EQ(run({ScreenEffect::PersistWorkspace{}}), std::nullopt);
    EXPECT_EQ(run({ScreenEffect::OpenFile{"/x"}}), std::nullopt);
}

} // namespace
} // namespace vorna::core
