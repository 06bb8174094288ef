#include "core/clipboard/clipboard_files.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Paths = std::vector<std::string>;

TEST(ClipboardFilesTest, EncodesCopyAndCutLists) {
    EXPECT_EQ(encode_copied_files({{"/tmp/a b", "/x"}, false}), "copy\nfile:///tmp/a%20b\nfile:///x");
    EXPECT_EQ(encode_copied_files({{"/tmp/a b", "/x"}, true}), "cut\nfile:///tmp/a%20b\nfile:///x");
    EXPECT_EQ(file_uri_from_path("C:\\x"), "file:///C:%5Cx");
    EXPECT_EQ(file_uri_from_path(""), "file:///");
    EXPECT_EQ(percent_encode_path("/é%~-._:#?+"), "/%C3%A9%25~-._:%23%3F%2B");
}

TEST(ClipboardFilesTest, NamesWithLineBreaksPercentAndHashCannotAddPaths) {
    const ClipboardList list{{"/home/u/two\nlines", "/home/u/file:///etc/passwd%0A", "/home/u/#not a comment",
                              "/home/u/100% done", "/home/u/a\r\nfile:///etc/shadow", "/home/u/ space "},
                             true};
    const std::string text = encode_copied_files(list);
    // One line per path, none of them anything but an encoded URI.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(parse_copied_files(text), list);

    std::string uri_list;
    for (const std::string& path : list.paths) uri_list += file_uri_from_path(path) + "\r\n";
    EXPECT_EQ(parse_uri_list(uri_list), list.paths);
}

TEST(ClipboardFilesTest, DecodesFileUris) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"file:///home/u/x", "/home/u/x"},
        {"file://localhost/home/u/x", "/home/u/x"},
        {"  file:///home/u/x\t", "/home/u/x"},
        {"file://server/share", std::nullopt},
        {"file://localhost", std::nullopt},
        {"file://", std::nullopt},
        {"FILE:///x", "/x"}, // a scheme is read in any case
        {"https://example.org/x", std::nullopt},
        {"file:///C:/Users/", "C:/Users"},
        {"file:///C:%5CUsers", "C:\\Users"},
        {"file:///c:", "c:"},
        {"file:///a:b/file", "/a:b/file"}, // a POSIX folder named "a:b"
        {"file:///a%3A/file", "/a:/file"},
        {"file:///", "/"},
        {"file:///tmp/", "/tmp"},
        {"file:///a%2", "/a%2"}, // a "%" that starts no escape is text
        {"file:///a%", "/a%"},
        {"file:///a%zz", "/a%zz"},
        {"file:///a+b", "/a+b"},
        {"file:///caf%c3%a9", "/café"},
        {"file:///bad%FF", "/bad\xFF"},
        {"file:///over%C0%AF", "/over\xC0\xAF"},
        {"file:///nul%00", std::nullopt},
        {std::string_view("file:///nul\0", 12), "/nul"}, // ended as a C string
        {"file:///ctl\x01\x7f", "/ctl\x01\x7f"},
        {"\x02" "file:///ctl\x01", "/ctl"},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(path_from_file_uri(uri), path) << uri;

    for (std::string_view path : {"/tmp/a b", "/é/100%/#x?y+z", "/", "/raw\xE9\xFF", "/a\nb", "/a:b/file", "/a:/file", "/Z:", "C:\\x",
                                  "C:/Users", "C:"})
        EXPECT_EQ(path_from_file_uri(file_uri_from_path(path)), std::string(path));
}

TEST(ClipboardFilesTest, ParsesCopiedFilesTexts) {
    EXPECT_EQ(parse_copied_files("copy\r\nfile:///a\r\nfile:///b\r\n"), (ClipboardList{{"/a", "/b"}, false}));
    // As other file managers end them: a NUL, a line feed, or both.
    for (std::string_view ending : {std::string_view("\0", 1), std::string_view("\n"), std::string_view("\n\0", 2),
                                    std::string_view("\r\n\0", 3)}) {
        EXPECT_EQ(parse_copied_files("cut\nfile:///a\nfile:///b" + std::string(ending)), (ClipboardList{{"/a", "/b"}, true}));
        EXPECT_EQ(parse_uri_list("file:///a\r\nfile:///b" + std::string(ending)), (Paths{"/a", "/b"}));
    }
    EXPECT_EQ(parse_copied_files(" cut \nfile:///a\n\nhttp://x/y\nfile:///b"), (ClipboardList{{"/a", "/b"}, true}));
    // A drive path names nothing here: taken as a path it would name an item
    // inside the folder the program was started in.
    EXPECT_EQ(parse_copied_files("copy\nfile:///C:/Users\nfile:///a"), (ClipboardList{{"/a"}, false}));
    EXPECT_EQ(parse_copied_files("copy\nfile:///C:%5CUsers"), std::nullopt);
    EXPECT_EQ(parse_uri_list("file:///c:\r\nfile:///b\r\n"), Paths{"/b"});
    for (std::string_view text : {"", "copy", "cut\n", "move\nfile:///a", "copy\nhttp://x/a", "Copy\nfile:///a"})
        EXPECT_EQ(parse_copied_files(text), std::nullopt) << text;
    // Nothing but the NUL bytes a list may end with.
    EXPECT_EQ(parse_copied_files(std::string(23, '\0')), std::nullopt);
    EXPECT_EQ(parse_uri_list(std::string(3, '\0')), Paths{});
}

TEST(ClipboardFilesTest, ParsesUriLists) {
    EXPECT_EQ(parse_uri_list("# comment\n\nfile:///a\nsmb://host/b\n  file:///c  \n"), (Paths{"/a", "/c"}));
    EXPECT_EQ(parse_uri_list("file:///a\r\n#file:///b\r\n"), Paths{"/a"});
    EXPECT_TRUE(parse_uri_list("").empty());
    EXPECT_TRUE(parse_uri_list("# only\nhttp://x/y").empty());
}

} // namespace
} // namespace vorna::core
