#include "core/scope/path_resolution.h"
#include "core/text/text_ids.h"
#include <algorithm>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/transfers/platform_trash.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(PathResolution, RebasePath) {
    struct Case {
        std::string path, from, to;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"/r/a/b", "/r/", "/real/", "/real/a/b"}, {"/r", "/r", "/real", "/real"},
        {"/rx/a", "/r", "/real", std::nullopt},   {"/a", "/", "/real", "/real/a"},
        {"/a", "///", "/b/", "/b/a"},
    };
    for (const Case& c : cases) EXPECT_EQ(rebase_path(c.path, c.from, c.to), c.result) << c.path;
}

class ResolveStepwiseTest : public vorna::testing::TempFolderTest {
protected:
    std::string at(std::string_view relative) const { return root + "/" + std::string(relative); }
    static bool allow_all(std::string_view) { return true; }
    static bool stop_none(std::string_view) { return false; }
    // The resolved path, none when stopped, "failed" when it failed.
    static std::optional<std::string> outcome(const FsResult<std::optional<std::string>>& result) {
        return result ? *result : std::optional<std::string>("failed");
    }

    std::string root = fs::canonical(temp.path()).string();
};

TEST_F(ResolveStepwiseTest, FollowsLinksAndCountsThem) {
    temp.make_folder("home/data");
    temp.make_folder("home/u");
    temp.write_file("file", "");
    fs::create_directory_symlink("../data", at("home/u/link"));
    for (int i = 0; i < 40; ++i) fs::create_symlink(at("l" + std::to_string(i + 1)), at("l" + std::to_string(i)));
    fs::create_directory_symlink(at("home"), at("l40"));

    EXPECT_EQ(outcome(resolve_path_stepwise(at("home/u/link"), allow_all, stop_none)), at("home/data"));
    EXPECT_EQ(outcome(resolve_path_stepwise(at("l1/u"), allow_all, stop_none)), at("home/u"));
    EXPECT_EQ(outcome(resolve_path_stepwise(at("home/u/../data/."), allow_all, stop_none)), at("home/data"));

    const auto too_many = resolve_path_stepwise(at("l0"), allow_all, stop_none);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().text_row, text::too_many_links);
    EXPECT_FALSE(resolve_path_stepwise(at("file/.."), allow_all, stop_none));
    EXPECT_TRUE(is_not_found_error(resolve_path_stepwise(at("missing/x"), allow_all, stop_none)));
    const auto nul = resolve_path_stepwise(at("a") + std::string("\0b", 2), allow_all, stop_none);
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().kind, ErrorKind::InvalidInput);
}

TEST_F(ResolveStepwiseTest, CallbacksStopTheWalkInOrder) {
    temp.make_folder("home/u");
    std::vector<std::string> asked;
    const auto refuse_home = [&](std::string_view folder) {
        asked.push_back("allows " + std::string(folder));
        return folder != at("home");
    };
    const auto note = [&](std::string_view path) {
        asked.push_back("stops " + std::string(path));
        return false;
    };
    const auto stopped = resolve_path_stepwise(at("home/u/x"), refuse_home, note);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(*stopped, std::nullopt);
    EXPECT_EQ(asked.back(), "allows " + at("home"));
    EXPECT_EQ(std::ranges::count(asked, "stops " + at("home/u")), 0);

    asked.clear();
    const auto at_u = [&](std::string_view path) { return path == at("home/u"); };
    EXPECT_EQ(outcome(resolve_path_stepwise(at("home/u/x"), allow_all, at_u)), std::optional<std::string>());
}

TEST(PathResolution, SingleNameComponents) {
    struct Case {
        std::string path;
        std::size_t skip;
        Paths names;
        bool refused;
    };
    const Case cases[] = {
        {"a/b", 0, {"a", "b"}, false},
        {"a/../b", 0, {"a"}, true},
        {"/r/a/b", 2, {"a", "b"}, false},
        {"/r", 3, {}, false},
        {"/r/./x", 1, {"r", "x"}, false}, // "." inside a path is no component
        {"./x", 0, {}, true},
    };
    for (const Case& c : cases) {
        const Paths components = standard_components(c.path);
        std::optional<FsError> error = FsError::os(EIO); // replaced by a refusal
        auto names = expect_single_name_component(components, c.skip, error);
        Paths seen;
        while (auto name = names.next()) seen.emplace_back(*name);
        EXPECT_EQ(seen, c.names) << c.path;
        EXPECT_EQ(names.next(), std::nullopt);
        if (c.refused) {
            ASSERT_TRUE(error) << c.path;
            EXPECT_EQ(error->message, "폴더 안의 파일이 아닙니다.");
            EXPECT_EQ(error->kind, ErrorKind::InvalidInput);
        } else {
            EXPECT_EQ(error, FsError::os(EIO)) << c.path;
        }
    }
}

TEST(PathResolution, TrashErrorNamesTheLocationWhenItHasOne) {
    const FsError failure = FsError::with_message(ErrorKind::Other, "m");
    EXPECT_EQ(TrashError::plain(failure).display_text(), "m");
    EXPECT_EQ((TrashError{failure, TrashedWithoutRecord{"/t/files/x", "d"}}).display_text(),
              "m 휴지통 안 위치: /t/files/x");
    EXPECT_EQ((TrashError{failure, TrashedWithWarning{"/t/files/y", "w"}}).display_text(),
              "m 휴지통 안 위치: /t/files/y");
}

} // namespace
} // namespace vorna::core
