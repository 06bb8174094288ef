#include "core/fs/open_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;

class OpenFileTest : public vorna::testing::TempFolderTest {
protected:
    std::string at(std::string_view relative) const { return (temp / relative).string(); }
    std::string root() const { return temp.path().string(); }

    static std::string read_all(const OpenRegularFile& file) {
        char buffer[64];
        const ssize_t n = ::read(file.fd.get(), buffer, sizeof buffer);
        return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
    }
};

TEST_F(OpenFileTest, OpenRegularFileRefusesLinksFifosAndFolders) {
    temp.write_file("file", "hello");
    fs::create_symlink(temp / "file", temp / "link");
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    temp.make_folder("dir");

    auto opened = open_regular_file(at("file"));
    ASSERT_TRUE(opened) << opened.error().display_text();
    EXPECT_EQ(read_all(*opened), "hello");
    EXPECT_EQ(opened->metadata.size, 5u);
    EXPECT_EQ(opened->metadata.kind, FsItemKind::File);

    EXPECT_EQ(open_regular_file(at("link")).error().code, ELOOP);
    // The FIFO must neither block nor be accepted.
    for (const char* name : {"pipe", "dir"})
        EXPECT_EQ(open_regular_file(at(name)).error(),
                  text_error(ErrorKind::InvalidInput, text::not_a_regular_file))
            << name;
    EXPECT_EQ(open_regular_file(at("gone")).error().kind, ErrorKind::NotFound);
    EXPECT_EQ(open_regular_file(std::string("a\0b", 3)).error().kind, ErrorKind::InvalidInput);
}

TEST_F(OpenFileTest, OpenFileWithinWalksPlainNamesBelowTheRoot) {
    temp.write_file("root/sub/deep.txt", "deep");
    temp.write_file("outside.txt", "no");
    auto opened = open_file_within(at("root"), at("root/sub/deep.txt"));
    ASSERT_TRUE(opened) << opened.error().display_text();
    EXPECT_EQ(read_all(*opened), "deep");
    // "." parts and doubled slashes are only spelling.
    EXPECT_TRUE(open_file_within(at("root") + "/", at("root") + "//./sub/deep.txt"));

    const FsError outside = text_error(ErrorKind::InvalidInput, text::file_not_within_folder);
    const FsError not_file = text_error(ErrorKind::InvalidInput, text::not_a_regular_file);
    const struct {
        std::string root, path;
        FsError error;
    } refused[] = {
        {at("root"), at("outside.txt"), outside},
        {at("root"), at("root/../outside.txt"), outside},
        {at("root"), at("rootsibling/x"), outside},
        {at("root/sub/../sub"), at("root/sub/../sub/deep.txt"), outside},
        {at("root"), at("root"), not_file},
        {at("root"), at("root/sub"), not_file},
        {"root", "root/sub/deep.txt", not_file},
    };
    for (const auto& c : refused) EXPECT_EQ(open_file_within(c.root, c.path).error(), c.error) << c.path;
}

TEST_F(OpenFileTest, OpenFileWithinRefusesALinkAnywhereOnTheWay) {
    temp.write_file("real/sub/f.txt", "x");
    fs::create_directory_symlink(temp / "real/sub", temp / "real/linked-sub");
    fs::create_symlink(temp / "real/sub/f.txt", temp / "real/sub/linked-file");
    fs::create_directory_symlink(temp / "real", temp / "linked-root");
    temp.write_file("real/plain", "");

    EXPECT_TRUE(open_file_within(at("real"), at("real/sub/f.txt")));
    EXPECT_FALSE(open_file_within(at("real"), at("real/linked-sub/f.txt")));
    EXPECT_EQ(open_file_within(at("real"), at("real/sub/linked-file")).error().code, ELOOP);
    EXPECT_FALSE(open_file_within(at("linked-root"), at("linked-root/sub/f.txt")));
    EXPECT_EQ(open_file_within(at("real"), at("real/plain/f.txt")).error().code, ENOTDIR);
    EXPECT_EQ(open_file_within(at("real"), at("real/sub/") + std::string("f\0x", 3)).error(),
              text_error(ErrorKind::InvalidInput, text::name_has_nul));
}

TEST(NoIndexMark, LinuxHasNone) { EXPECT_FALSE(has_platform_no_index_mark("/")); }

} // namespace
} // namespace vorna::core
