#include "core/archive/archive_names.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(ArchiveNames, FormatOfFileName) {
    const std::pair<std::string_view, ArchiveFormat> cases[] = {
        {"/home/u/Photos.TAR.GZ", archive_format::tar_gz}, {"notes.gz", archive_format::none},
        {"disk.img", archive_format::none},                {"lib.a", archive_format::ar},
        {"x.tar.Z", archive_format::tar_z},                {"a.tbz", archive_format::tar_bz2},
        {"a.zipx", archive_format::zip},                   {"image.iso", archive_format::iso},
        {"b.cpio", archive_format::cpio},                  {"c.xar", archive_format::xar},
        {"d.tar", archive_format::tar},                    {"/", archive_format::none},
        {"dir/..", archive_format::none},                  {"dir/a.7z/", archive_format::seven_z},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(archive_format_of(path), format) << path;
}

TEST(ArchiveNames, StemCutsTheFirstMatchingSuffixAsWritten) {
    EXPECT_EQ(archive_stem("/x/Backup.Tar.Gz"), "Backup");
    EXPECT_EQ(archive_stem("data.bin"), "data.bin");
    EXPECT_EQ(archive_stem("lib.a"), "lib");
    EXPECT_EQ(archive_stem("/"), "");
}

TEST(ArchiveNames, SanitizeEntryPath) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"a/./b//c", "a/b/c"},
        {"a\\b", "a/b"},
        {"dir/", "dir"},
        {"/etc/passwd", std::nullopt},
        {"\\x", std::nullopt},
        {"a/../b", std::nullopt},
        {"C:x", std::nullopt},
        {"a/b:c", std::nullopt},
        {std::string_view("a\0b", 3), std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"./", std::nullopt},
        {"...", "..."},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(sanitize_entry_path(name), expected) << name;
}

TEST(ArchiveNames, SafeItemNames) {
    EXPECT_TRUE(is_safe_item_name("a.txt"));
    for (std::string_view bad : {"a/b", "a\\b", "..", ".", "", "a:b", "x/"}) EXPECT_FALSE(is_safe_item_name(bad)) << bad;
    EXPECT_FALSE(is_safe_item_name(std::string_view("a\0", 2)));
}

TEST(ArchiveNames, AppleDoubleTarget) {
    EXPECT_EQ(apple_double_target("__MACOSX/docs/._a.pdf"), "docs/a.pdf");
    EXPECT_EQ(apple_double_target("docs/._a.pdf"), "docs/a.pdf");
    EXPECT_EQ(apple_double_target("._a"), "a");
    EXPECT_EQ(apple_double_target("._"), std::nullopt);
    EXPECT_EQ(apple_double_target("docs/a.pdf"), std::nullopt);
    EXPECT_EQ(apple_double_target("__MACOSX/._.."), std::nullopt);
    EXPECT_EQ(apple_double_target("a//._b"), std::nullopt); // the target would not come back unchanged
}

} // namespace
} // namespace vorna::core
