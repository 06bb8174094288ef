#include "core/archive/zip_archive.h"

#include <gtest/gtest.h>

#include "core/text/text_ids.h"

#include "testing/archive_tree.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

class ZipArchives : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override { archive_test::write_tree(temp); }

    std::string path(std::string_view name) const { return (temp / name).string(); }

    std::expected<ArchiveListing, ArchiveError> list(std::string_view name) const {
        return list_archive(path(name), std::nullopt, std::make_shared<std::atomic<bool>>(false));
    }

    std::expected<std::map<std::string, std::string>, ArchiveError>
    read_all(std::string_view name, const std::optional<std::string>& password) const {
        ExtractBudget budget;
        return archive_test::read_every_file(temp, path(name), ArchiveFormat::Zip, password, budget);
    }

    // Replaces every occurrence of a byte string in a file (names in both headers, data).
    void patch(std::string_view name, std::string_view from, std::string_view to) const {
        std::string bytes = vorna::testing::read_file(temp / name);
        for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
            bytes.replace(at, from.size(), to);
        temp.write_file(name, bytes);
    }
};

const std::vector<std::string> tree_items = {"docs", "empty.txt", "top.txt"};

std::vector<std::string> with_items(std::vector<std::string> argv) {
    argv.insert(argv.end(), tree_items.begin(), tree_items.end());
    return argv;
}

// Written by zip and by 7-Zip, stored, compressed and encrypted both ways:
// the same listing and the same bytes back.
TEST_F(ZipArchives, EveryMethodAndCipherGivesTheTreeBack) {
    struct Case {
        std::string name;
        std::vector<std::string> command;
        std::optional<std::string> password;
    };
    const Case cases[] = {
        {"deflate.zip", with_items({"zip", "-qr", path("deflate.zip")}), std::nullopt},
        {"stored.zip", with_items({"zip", "-qr0", path("stored.zip")}), std::nullopt},
        {"deflate64.zip", with_items({"7zz", "a", "-bd", "-tzip", "-mm=Deflate64", "-mx9", path("deflate64.zip")}),
         std::nullopt},
        {"bzip2.zip", with_items({"7zz", "a", "-bd", "-tzip", "-mm=BZip2", path("bzip2.zip")}), std::nullopt},
        {"zipcrypto.zip", with_items({"zip", "-qr", "-P", "s3cret", path("zipcrypto.zip")}), "s3cret"},
        {"aes256.zip", with_items({"7zz", "a", "-bd", "-tzip", "-mem=AES256", "-ps3cret", path("aes256.zip")}), "s3cret"},
        {"aes128.zip", with_items({"7zz", "a", "-bd", "-tzip", "-mem=AES128", "-ps3cret", path("aes128.zip")}), "s3cret"},
    };
    for (const Case& c : cases) {
        archive_test::run_in_tree(temp, c.command);
        const auto listing = list(c.name);
        ASSERT_TRUE(listing) << c.name << ": " << listing.error().message(UiLanguage::English);
        EXPECT_EQ(archive_test::rows_of(*listing), archive_test::tree_rows()) << c.name;
        for (const auto& entry : listing->entries)
            EXPECT_EQ(entry.encrypted, c.password && entry.is_file) << c.name << " " << entry.path;
        const auto contents = read_all(c.name, c.password);
        ASSERT_TRUE(contents) << c.name << ": " << contents.error().message(UiLanguage::English);
        EXPECT_EQ(*contents, archive_test::tree_files()) << c.name;
    }
}

TEST_F(ZipArchives, PasswordsMissingOrWrong) {
    archive_test::run_in_tree(temp, {"zip", "-q", "-P", "right", path("classic.zip"), "top.txt"});
    archive_test::run_in_tree(temp, {"7zz", "a", "-bd", "-tzip", "-mem=AES256", "-pright", path("aes.zip"), "top.txt"});
    for (const char* name : {"classic.zip", "aes.zip"}) {
        EXPECT_EQ(read_all(name, std::nullopt), std::unexpected(ArchiveError::of(Kind::PasswordRequired))) << name;
        // The classic cipher checks a password against one byte of a header
        // `zip` draws at random, so a wrong one passes that check once in 256
        // archives and fails on the data instead; three wrong passwords never
        // all pass it (one archive in 16.7 million), and none ever opens it.
        int refused = 0;
        for (const char* wrong : {"wrong", "wrong1", "wrong2"}) {
            const auto read = read_all(name, std::string(wrong));
            ASSERT_FALSE(read) << name << " opened with " << wrong;
            EXPECT_NE(read.error().kind, Kind::PasswordRequired) << name;
            if (read.error() == ArchiveError::of(Kind::WrongPassword)) ++refused;
        }
        EXPECT_GE(refused, std::string_view(name) == "aes.zip" ? 3 : 1) << name;
        // A member the visitor skips needs no password.
        ExtractBudget budget;
        EXPECT_TRUE(read_archive_entries(path(name), ArchiveFormat::Zip, std::nullopt, budget,
                                         [](std::uint64_t, const MemberInfo&) -> MemberAction { return SkipMember{}; }))
            << name;
    }
}

// A name that is not UTF-8 keeps its bytes when a Unix host made the member
// (as unzip gives them back), and is read as code page 437 from any other
// host; a link is neither folder nor file.
TEST_F(ZipArchives, NamesLinksAndOverlaps) {
    temp.write_file("tree/caf\x82.txt", "x");
    ASSERT_EQ(::symlink("top.txt", (temp / "tree" / "link").c_str()), 0);
    archive_test::run_in_tree(temp, {"zip", "-qy", path("names.zip"), "caf\x82.txt", "link"});
    EXPECT_EQ(vorna::testing::run_child({"unzip", "-Z1", path("names.zip")}).out, "caf\x82.txt\nlink\n");
    const auto listing = list("names.zip");
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->entries.size(), 2u);
    EXPECT_EQ(listing->entries[0].path, "caf\x82.txt");
    EXPECT_EQ(listing->entries[1].path, "link");
    EXPECT_FALSE(listing->entries[1].is_file || listing->entries[1].is_dir);

    // The same members as a DOS host writes them ("version made by" 0).
    std::string bytes = vorna::testing::read_file(temp / "names.zip");
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
        bytes[at + 5] = 0;
    temp.write_file("dos.zip", bytes);
    const auto dos = list("dos.zip");
    ASSERT_TRUE(dos);
    ASSERT_EQ(dos->entries.size(), 2u);
    EXPECT_EQ(dos->entries[0].path, "café.txt");

    temp.write_file("tree/n1.txt", "x");
    temp.write_file("tree/n2.txt", "x");
    archive_test::run_in_tree(temp, {"zip", "-q", path("twice.zip"), "n1.txt", "n2.txt"});
    patch("twice.zip", "n2.txt", "n1.txt");
    EXPECT_EQ(list("twice.zip"), std::unexpected(ArchiveError::of(Kind::OverlappingPaths)));
}

// The 20 bytes before the end record are the end of the last member's name
// when nothing follows it there: a file may be named so that they read as a
// ZIP64 locator. Such an archive reads with its plain end record, as unzip
// and bsdtar read it; one whose end record asks for a ZIP64 record that is
// not there is still refused.
TEST_F(ZipArchives, ANameThatLooksLikeAZip64LocatorIsOnlyAName) {
    const std::string name = std::string("PK\x06\x07", 4) + "0123456789abcdef";
    temp.write_file("tree/" + name, "not a locator");
    archive_test::run_in_tree(temp, {"zip", "-qX", path("locator.zip"), name});
    const std::string bytes = vorna::testing::read_file(temp / "locator.zip");
    ASSERT_EQ(bytes.substr(bytes.size() - 22 - 20, 4), "PK\x06\x07") << "the name ends the central directory";
    EXPECT_EQ(vorna::testing::run_child({"unzip", "-tqq", path("locator.zip")}).exit_code, 0);
    const auto untarred =
        vorna::testing::run_child({"bsdtar", "-xf", path("locator.zip"), "-C", temp.make_folder("x").string()});
    EXPECT_EQ(untarred.exit_code, 0) << untarred.err;
    EXPECT_EQ(vorna::testing::read_file(temp / "x" / name), "not a locator");

    const auto listing = list("locator.zip");
    ASSERT_TRUE(listing) << listing.error().message(UiLanguage::English);
    ASSERT_EQ(listing->entries.size(), 1u);
    EXPECT_EQ(listing->entries[0].path, name);
    EXPECT_EQ(read_all("locator.zip", std::nullopt), (std::map<std::string, std::string>{{name, "not a locator"}}));

    std::string asks_zip64 = bytes;
    asks_zip64[asks_zip64.size() - 22 + 10] = asks_zip64[asks_zip64.size() - 22 + 11] = '\xFF'; // entries: 0xFFFF
    temp.write_file("asks.zip", asks_zip64);
    EXPECT_EQ(list("asks.zip"), std::unexpected(ArchiveError::unreadable_because(text::zip_central_directory_invalid)));
}

TEST_F(ZipArchives, DamagedArchivesAreUnreadable) {
    temp.write_file("not.zip", "this is not a zip archive at all");
    EXPECT_EQ(list("not.zip"), std::unexpected(ArchiveError::unreadable_because(text::zip_central_directory_not_found)));

    archive_test::run_in_tree(temp, {"zip", "-q0", path("crc.zip"), "docs/readme.txt"});
    patch("crc.zip", "hello archive", "HELLO archive");
    EXPECT_EQ(read_all("crc.zip", std::nullopt),
              std::unexpected(ArchiveError::unreadable_because(text::zip_item_crc_mismatch)));

    // AES members carry a code over the encrypted bytes instead of a CRC.
    archive_test::run_in_tree(temp, {"7zz", "a", "-bd", "-tzip", "-mm=Copy", "-mem=AES256", "-pright", path("aes.zip"),
                                     "docs/deep/data.bin"});
    std::string bytes = vorna::testing::read_file(temp / "aes.zip");
    bytes[bytes.size() / 2] ^= 1;
    temp.write_file("aes.zip", bytes);
    EXPECT_EQ(read_all("aes.zip", "right"),
              std::unexpected(ArchiveError::unreadable_because(text::zip_auth_code_mismatch)));

    const std::string whole = vorna::testing::read_file(temp / "crc.zip");
    temp.write_file("cut.zip", whole.substr(0, whole.size() - 30));
    EXPECT_EQ(list("cut.zip"), std::unexpected(ArchiveError::unreadable_because(text::zip_central_directory_not_found)));
}

} // namespace
} // namespace vorna::core
