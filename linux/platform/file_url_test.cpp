#include "linux/platform/file_url.h"

#include <gtest/gtest.h>

#include "base/file_url.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

TEST(FileUrlTest, PathsBecomePercentEncodedUrlsThatDecodeBackAndRelativePathsAreSkipped) {
    EXPECT_EQ(file_url("/home/user/a b/c%d#e?.txt"), "file:///home/user/a%20b/c%25d%23e%3F.txt");
    EXPECT_EQ(file_url("/tmp/\xed\x95\x9c.txt"), "file:///tmp/%ED%95%9C.txt");
    EXPECT_EQ(file_url("relative/path"), std::nullopt);
    EXPECT_EQ(file_uri_list({"/a", "relative", "/b c"}), "file:///a\r\nfile:///b%20c\r\n");
    EXPECT_EQ(file_uri_list({"relative"}), "");
    for (const char* path : {"/home/user/a b/c%d#e?.txt", "/tmp/\r\n\x01 x", "/tmp/\xff\xfe"}) {
        EXPECT_EQ(vorna::base::file_url_to_path(*file_url(path)), path) << path;
    }
}

TEST(FileUrlTest, AUriListGivesItsLocalPathsInOrderAndLogsEveryOtherLine) {
    vorna::testing::LoggedLines logged;
    const auto paths = paths_from_uri_list("file:///home/user/a%20b.txt\r\n# a comment\r\n\r\nfile://localhost/tmp/c\r\n"
                                           "http://example.com/x\r\nfile://otherhost/d\r\nnot a url\r\n"
                                           "file:///nul%00byte\r\nfile:///e%C3%A9\n",
                                           "test::target");
    EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/home/user/a b.txt", "/tmp/c", "/e\xc3\xa9"}));
    EXPECT_EQ(logged.snapshot(), (std::vector<std::string>{
                                     "ERROR test::target Failed turn http://example.com/x into a file path",
                                     "ERROR test::target Failed turn file://otherhost/d into a file path",
                                     "ERROR test::target Failed turn not a url into a file path",
                                     "ERROR test::target Failed turn file:///nul%00byte into a file path"}));
    EXPECT_TRUE(paths_from_uri_list("", "test::target").empty());
}

// Drop sources end their lists with a NUL, a line end of either kind, both or
// nothing; each ending gives every path, and nothing is logged.
TEST(FileUrlTest, ADroppedListGivesEveryPathWhateverEndsIt) {
    using namespace std::string_view_literals;
    for (const std::string_view ending : {""sv, "\0"sv, "\n"sv, "\r\n"sv, "\r\n\0"sv, "\x01"sv}) {
        vorna::testing::LoggedLines logged;
        EXPECT_EQ(paths_from_uri_list("file:///tmp/a\r\nfile:///tmp/100%" + std::string(ending), "test::target"),
                  (std::vector<std::filesystem::path>{"/tmp/a", "/tmp/100%"}))
            << testing::PrintToString(ending);
        EXPECT_TRUE(logged.snapshot().empty()) << testing::PrintToString(ending);
    }
    EXPECT_TRUE(paths_from_uri_list("file://\r\n", "test::target").empty()) << "an empty URL names no folder, not the root";
}

} // namespace
} // namespace kelv::linux_platform
