#include "core/archive/archive_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorna::core {
namespace {

TEST(ArchiveNames, FormatOfFileName) {
    const std::pair<std::string_view, ArchiveFormat> cases[] = {
        {"/home/u/Photos.TAR.GZ", ArchiveFormat::TarGz}, {"notes.gz", ArchiveFormat::None},
        {"disk.img", ArchiveFormat::None},                {"lib.a", ArchiveFormat::Ar},
        {"x.tar.Z", ArchiveFormat::TarZ},                {"a.tbz", ArchiveFormat::TarBz2},
        {"a.zipx", ArchiveFormat::Zip},                   {"image.iso", ArchiveFormat::Iso},
        {"b.cpio", ArchiveFormat::Cpio},                  {"c.xar", ArchiveFormat::Xar},
        {"d.tar", ArchiveFormat::Tar},                    {"/", ArchiveFormat::None},
        {"dir/..", ArchiveFormat::None},                  {"dir/a.7z/", ArchiveFormat::SevenZ},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(archive_format_of(path), format) << path;
}

// Every format code has one row, and the rows' suffixes run in the order
// names are matched: no shorter suffix before a longer one it ends.
TEST(ArchiveNames, OneRowPerFormatInMatchingOrder) {
    std::vector<std::string_view> suffixes;
    for (const ArchiveFormatRow& row : archive_formats)
        for (const std::string_view suffix : row.suffixes)
            if (!suffix.empty()) suffixes.push_back(suffix);
    EXPECT_EQ(suffixes, (std::vector<std::string_view>{".tar.gz", ".tgz", ".tar.bz2", ".tbz2", ".tbz", ".tar.xz",
                                                       ".txz", ".tar.zst", ".tzst", ".tar.lzma", ".tlz", ".tar.z",
                                                       ".taz", ".tar", ".zip", ".zipx", ".7z", ".rar", ".iso",
                                                       ".cpio", ".xar", ".ar", ".a"}));
    for (std::uint8_t code = 0; code <= 13; ++code) {
        const ArchiveFormatRow* row = archive_format_row(ArchiveFormat{code});
        ASSERT_NE(row, nullptr) << int(code);
        EXPECT_EQ(row->format, ArchiveFormat{code});
        EXPECT_EQ(row->reader == ArchiveReader::Tar, code >= 1 && code <= 7) << int(code);
        EXPECT_EQ(row->compression == TarCompression::None, code <= 1 || code >= 8) << int(code);
    }
    EXPECT_EQ(archive_format_row(ArchiveFormat::None), nullptr);
}

TEST(ArchiveNames, StemCutsTheFirstMatchingSuffixAsWritten) {
    EXPECT_EQ(archive_stem("/x/Backup.Tar.Gz"), "Backup");
    EXPECT_EQ(archive_stem("data.bin"), "data.bin");
    EXPECT_EQ(archive_stem("lib.a"), "lib");
    EXPECT_EQ(archive_stem("/"), "");
    EXPECT_EQ(archive_stem("/x/caf\xE9.tar.gz"), "caf\xE9"); // its bytes, not repaired
    EXPECT_EQ(archive_format_of("/x/caf\xE9.TGZ"), ArchiveFormat::TarGz);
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
