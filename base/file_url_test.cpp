#include "base/file_url.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vorna::base {
namespace {

using enum DrivePaths;

struct Case {
    std::string_view url;
    DrivePaths drive;
    std::optional<std::string> path;
};

void expect_paths(std::span<const Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(file_url_to_path(c.url, c.drive), c.path) << c.url << (c.drive == drive_letters ? " (drive)" : "");
}

TEST(FileUrl, GivesThePathsOfFilesOnThisMachine) {
    const Case cases[] = {
        {"file:///home/u/a%20b.txt", posix, "/home/u/a b.txt"},
        {"file://localhost/home/u/x", posix, "/home/u/x"},
        {"FILE://LocalHost/tmp/x", posix, "/tmp/x"},
        {"file:///tmp/%E2%82%AC", posix, "/tmp/\xE2\x82\xAC"},
        {"file:///", posix, "/"},
        {"file:///a+b", posix, "/a+b"}, // a plus sign is not a space
        {"file:///tmp/a%2Fb", posix, "/tmp/a/b"},
        {"file:///caf%c3%a9", posix, "/café"},
        {"file:///a%2500", posix, "/a%00"}, // an escaped "%" is text
        {"file:///raw%E9%FF", posix, "/raw\xE9\xFF"},
        {"file:///a%4A%4a", posix, "/aJJ"},
        {"file:///C:/Data/", posix, "/C:/Data"},
        {"file://server/share", posix, std::nullopt},
        {"file://localhost", posix, std::nullopt},
        {"file://localhostx/y", posix, std::nullopt},
        {"https://example.org/x", posix, std::nullopt},
        {"files:///x", posix, std::nullopt},
        {"file:relative", posix, std::nullopt},
        {"", posix, std::nullopt},
        {"file:///nul%00", posix, std::nullopt},
        {"file:///C:/Users/", drive_letters, "C:/Users"},
        {"file:///home/a%20b/", drive_letters, "/home/a b"},
        {"file:///C:%5CUsers", drive_letters, "C:\\Users"},
        {"file:///c:", drive_letters, "c:"},
        {"file:///C:/", drive_letters, "C:"},
        {"file:///tmp/x", drive_letters, "/tmp/x"},
    };
    expect_paths(cases);
}

// The readers this one replaced answered these differently; each row is the
// sound answer, which at least one of them got wrong.
TEST(FileUrl, ReadsTheFormsOnWhichEarlierReadersDisagreed) {
    using namespace std::string_view_literals;
    const Case cases[] = {
        // Scheme and host are case-insensitive, and "file:/path" is a file URL.
        {"FILE:///tmp/x", posix, "/tmp/x"},
        {"file://LOCALHOST/tmp/x", posix, "/tmp/x"},
        {"file:/tmp/x", posix, "/tmp/x"},
        // A "%" that starts no escape is text, as web URL readers take it.
        {"file:///tmp/%zz", posix, "/tmp/%zz"},
        {"file:///tmp/100%", posix, "/tmp/100%"},
        {"file:///tmp/%4", posix, "/tmp/%4"},
        {"file:///tmp/a%+41", posix, "/tmp/a%+41"},
        {"file:///tmp/%%41", posix, "/tmp/%A"},
        // A name is bytes, UTF-8 or not.
        {"file:///tmp/caf%E9", posix, "/tmp/caf\xE9"},
        // Control bytes and spaces around a URL are not part of it; inside
        // one they are a name's.
        {"file:///tmp/x\0"sv, posix, "/tmp/x"},
        {"\0\x01 file:///tmp/x\x01\x1f\0\0"sv, posix, "/tmp/x"},
        {"file:///tmp/x\x01y", posix, "/tmp/x\x01y"},
        {"file:///tmp/x\0y"sv, posix, std::nullopt},
        // Every trailing slash goes; the root stays.
        {"file:///tmp/dir/", posix, "/tmp/dir"},
        {"file:///tmp/dir//", posix, "/tmp/dir"},
        // Nothing after the host names nothing, not the root.
        {"file://", posix, std::nullopt},
        // Read as a fragment or a query, these would name another item.
        {"file:///tmp/a#b", posix, std::nullopt},
        {"file:///tmp/a?b", posix, std::nullopt},
        {" file:///tmp/x\r", posix, "/tmp/x"},
        // A drive path needs its colon unescaped and a separator after it.
        {"file:///a:b/file", drive_letters, "/a:b/file"},
        {"file:///a%3A/file", drive_letters, "/a:/file"},
    };
    expect_paths(cases);
}

// As other programs end their lists: with a NUL, a line end of either kind,
// both, or nothing.
TEST(FileUrl, AUriListGivesItsUrlsWhateverEndsItsLines) {
    using namespace std::string_view_literals;
    using Urls = std::vector<std::string_view>;
    for (const std::string_view ending : {""sv, "\0"sv, "\n"sv, "\r\n"sv, "\n\0"sv, "\r\n\0"sv, "\0\0\0"sv}) {
        const std::string list = "file:///a\r\nfile:///b" + std::string(ending);
        EXPECT_EQ(uri_list_urls(list), (Urls{"file:///a", "file:///b"})) << testing::PrintToString(ending);
    }
    EXPECT_EQ(uri_list_urls("# comment\n\n  \t\nfile:///a\nsmb://host/b\n  file:///c  \n#file:///d"),
              (Urls{"file:///a", "smb://host/b", "file:///c"}));
    EXPECT_EQ(uri_list_urls("\0\0\0"sv), Urls{});
    EXPECT_EQ(uri_list_urls(""), Urls{});
}

} // namespace
} // namespace vorna::base
