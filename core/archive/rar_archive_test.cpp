#include "core/archive/rar_archive.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include "testing/archive_tree.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

// RAR 4 blocks written byte by byte: no Debian tool writes RAR.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A block: its CRC (low half of the CRC-32 of everything after it), then the rest.
std::string block(const std::string& after_crc) {
    const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(after_crc.data()), static_cast<uInt>(after_crc.size()));
    std::string out;
    put16(out, static_cast<std::uint32_t>(crc & 0xFFFF));
    return out + after_crc;
}

std::string main_header(std::uint16_t flags = 0) {
    std::string h;
    h.push_back(0x73);
    put16(h, flags);
    put16(h, 13);
    put16(h, 0);
    put32(h, 0);
    return block(h);
}

struct RarFile {
    std::string name;
    std::string data;
    bool folder = false;
    bool encrypted = false;
};

std::string file_header(const RarFile& file) {
    std::string h;
    h.push_back(0x74);
    put16(h, 0x8000 | (file.folder ? 0x00E0 : 0) | (file.encrypted ? 0x0004 : 0));
    put16(h, static_cast<std::uint32_t>(32 + file.name.size()));
    put32(h, static_cast<std::uint32_t>(file.data.size()));
    put32(h, static_cast<std::uint32_t>(file.data.size()));
    h.push_back(3); // made on Unix
    put32(h, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(file.data.data()),
                                                static_cast<uInt>(file.data.size()))));
    put32(h, 0x586F63D4); // 2024-03-15 12:30:40
    h.push_back(20);
    h.push_back(0x30); // stored
    put16(h, static_cast<std::uint32_t>(file.name.size()));
    put32(h, file.folder ? 040755 : 0100644);
    return block(h + file.name) + file.data;
}

std::string rar_of(const std::vector<RarFile>& files, std::uint16_t main_flags = 0) {
    std::string out("Rar!\x1a\x07\x00", 7);
    out += main_header(main_flags);
    for (const auto& file : files) out += file_header(file);
    std::string end;
    end.push_back(0x7B);
    put16(end, 0x4000);
    put16(end, 7);
    return out + block(end);
}

class RarArchives : public vorna::testing::TempFolderTest {
protected:
    std::string write(std::string_view name, const std::string& bytes) { return temp.write_file(name, bytes).string(); }
};

TEST_F(RarArchives, ListsAndReadsStoredMembers) {
    const std::string path = write("t.rar", rar_of({{.name = "docs", .data = "", .folder = true},
                                                    {.name = "docs/readme.txt", .data = "hello archive\n"},
                                                    {.name = "top.txt", .data = "top"}}));
    const auto listing = list_archive(path, std::nullopt, std::make_shared<std::atomic<bool>>(false));
    ASSERT_TRUE(listing) << listing.error().message(UiLanguage::English);
    EXPECT_EQ(archive_test::rows_of(*listing), (std::vector<archive_test::Row>{{"docs", 0, true, false},
                                                                               {"docs/readme.txt", 14, false, true},
                                                                               {"top.txt", 3, false, true}}));
    EXPECT_EQ(listing->entries[2].modified, 1710505840);

    ExtractBudget budget;
    const auto contents = archive_test::read_every_file(temp, path, ArchiveFormat::Rar, std::nullopt, budget);
    ASSERT_TRUE(contents) << contents.error().message(UiLanguage::English);
    EXPECT_EQ(*contents, (std::map<std::string, std::string>{{"docs/readme.txt", "hello archive\n"}, {"top.txt", "top"}}));

    // A budget too small for the members ends with the size limit.
    ExtractBudget small;
    small.output_budget = 5;
    EXPECT_EQ(archive_test::read_every_file(temp, path, ArchiveFormat::Rar, std::nullopt, small),
              std::unexpected(ArchiveError::of(Kind::SizeLimit)));
}

TEST_F(RarArchives, EncryptionAndOtherFiles) {
    const std::string locked = write("locked.rar", rar_of({{.name = "plain.txt", .data = "plain"},
                                                           {.name = "secret.txt", .data = "xxxxxxxx", .encrypted = true}}));
    const auto listing = list_archive(locked, std::nullopt, std::make_shared<std::atomic<bool>>(false));
    ASSERT_TRUE(listing) << listing.error().message(UiLanguage::English);
    EXPECT_TRUE(listing->entries[1].encrypted);
    ExtractBudget budget;
    EXPECT_EQ(archive_test::read_every_file(temp, locked, ArchiveFormat::Rar, "pw", budget),
              std::unexpected(ArchiveError::of(Kind::EncryptedUnsupported)));
    // Skipping the encrypted member is fine.
    ExtractBudget skipping;
    EXPECT_TRUE(read_archive_entries(locked, ArchiveFormat::Rar, std::nullopt, skipping,
                                     [](std::uint64_t, const MemberInfo&) -> MemberAction { return SkipMember{}; }));

    const auto never = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(list_archive(write("headers.rar", rar_of({{.name = "a", .data = "a"}}, 0x0080)), std::nullopt, never),
              std::unexpected(ArchiveError::of(Kind::EncryptedUnsupported)));
    EXPECT_EQ(list_archive(write("not.rar", std::string(100, 'x')), std::nullopt, never),
              std::unexpected(ArchiveError::of(Kind::UnsupportedFormat)));
    std::string damaged = rar_of({{.name = "top.txt", .data = "top"}});
    damaged[damaged.find("top.txt")] ^= 1; // the header's CRC no longer matches
    const auto bad = list_archive(write("bad.rar", damaged), std::nullopt, never);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, Kind::Unreadable);
}

} // namespace
} // namespace vorna::core
