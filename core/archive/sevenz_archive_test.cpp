#include "core/archive/sevenz_archive.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "testing/archive_tree.h"
#include "core/archive/byte_fields.h"
#include "test_support/child_process.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

class SevenZipArchives : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override { archive_test::write_tree(temp); }

    std::string path(std::string_view name) const { return (temp / name).string(); }

    void pack(std::string_view name, std::vector<std::string> options) const {
        std::vector<std::string> argv = {"7zz", "a", "-bd", path(name)};
        argv.insert(argv.end(), options.begin(), options.end());
        for (const char* item : {"docs", "empty.txt", "top.txt"}) argv.emplace_back(item);
        archive_test::run_in_tree(temp, argv);
    }

    std::expected<ArchiveListing, ArchiveError> list(std::string_view name,
                                                     const std::optional<std::string>& password = std::nullopt) const {
        return list_archive(path(name), password, std::make_shared<std::atomic<bool>>(false));
    }

    std::expected<std::map<std::string, std::string>, ArchiveError>
    read_all(std::string_view name, const std::optional<std::string>& password = std::nullopt) const {
        ExtractBudget budget;
        return archive_test::read_every_file(temp, path(name), ArchiveFormat::SevenZ, password, budget);
    }
};

TEST_F(SevenZipArchives, EveryMethodGivesTheTreeBack) {
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::optional<std::string> password;
    };
    const Case cases[] = {
        {"copy.7z", {"-mx0"}, std::nullopt},
        {"lzma2.7z", {"-mx5"}, std::nullopt},
        {"lzma.7z", {"-m0=LZMA"}, std::nullopt},
        {"bcj.7z", {"-m0=BCJ", "-m1=LZMA:d=1m"}, std::nullopt},
        {"delta.7z", {"-m0=Delta:4", "-m1=LZMA2"}, std::nullopt},
        {"not-solid.7z", {"-ms=off"}, std::nullopt},
        {"plain-header.7z", {"-mhc=off"}, std::nullopt},
        {"aes.7z", {"-ps3cret"}, "s3cret"},
        {"aes-headers.7z", {"-ps3cret", "-mhe=on"}, "s3cret"},
    };
    for (const Case& c : cases) {
        pack(c.name, c.options);
        const auto listing = list(c.name, c.password);
        ASSERT_TRUE(listing) << c.name << ": " << listing.error().message(UiLanguage::English);
        EXPECT_EQ(archive_test::rows_of(*listing), archive_test::tree_rows()) << c.name;
        for (const auto& entry : listing->entries)
            EXPECT_EQ(entry.encrypted, c.password && entry.is_file && entry.size > 0) << c.name << " " << entry.path;
        const auto contents = read_all(c.name, c.password);
        ASSERT_TRUE(contents) << c.name << ": " << contents.error().message(UiLanguage::English);
        EXPECT_EQ(*contents, archive_test::tree_files()) << c.name;
    }
}

TEST_F(SevenZipArchives, PasswordsMissingOrWrong) {
    pack("data.7z", {"-pright"});
    EXPECT_TRUE(list("data.7z")) << "only the data is encrypted";
    EXPECT_EQ(read_all("data.7z"), std::unexpected(ArchiveError::of(Kind::PasswordRequired)));
    EXPECT_EQ(read_all("data.7z", "wrong"), std::unexpected(ArchiveError::of(Kind::WrongPassword)));

    pack("headers.7z", {"-pright", "-mhe=on"});
    EXPECT_EQ(list("headers.7z"), std::unexpected(ArchiveError::of(Kind::PasswordRequired)));
    EXPECT_EQ(list("headers.7z", "wrong"), std::unexpected(ArchiveError::of(Kind::WrongPassword)));
}

// One member of a solid block: the members before it are decoded and
// charged to the skip budget, and only the wanted one is written.
TEST_F(SevenZipArchives, OneMemberOfASolidBlock) {
    temp.write_file("tree/1.txt", std::string(3000, 'a'));
    temp.write_file("tree/2.txt", std::string(5000, 'b'));
    temp.write_file("tree/3.txt", "third");
    archive_test::run_in_tree(temp, {"7zz", "a", "-bd", "-ms=on", path("solid.7z"), "1.txt", "2.txt", "3.txt"});
    ExtractBudget budget;
    budget.wanted_path = "3.txt";
    std::vector<std::uint64_t> visited;
    const auto target = temp / "third";
    EXPECT_TRUE(read_archive_entries(path("solid.7z"), ArchiveFormat::SevenZ, std::nullopt, budget,
                                     [&](std::uint64_t index, const MemberInfo& member) -> MemberAction {
                                         visited.push_back(index);
                                         return std::make_unique<LimitedWriter>(
                                             budget,
                                             base::UniqueFd(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)),
                                             member.modified);
                                     }));
    EXPECT_EQ(visited, (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(vorna::testing::read_file(target), "third");
    EXPECT_EQ(budget.skip_budget, ArchiveLimits{}.extract_bytes - 8000);

    budget.wanted_path = "absent.txt";
    EXPECT_TRUE(read_archive_entries(path("solid.7z"), ArchiveFormat::SevenZ, std::nullopt, budget,
                                     [](std::uint64_t, const MemberInfo&) -> MemberAction { return SkipMember{}; }));
}

TEST_F(SevenZipArchives, DamagedOrGreedyArchives) {
    temp.write_file("not.7z", "7z but not really");
    EXPECT_EQ(list("not.7z"), std::unexpected(ArchiveError::unreadable_because(text::sevenz_signature_missing)));

    // A flipped byte in the packed data fails its check.
    archive_test::run_in_tree(temp, {"7zz", "a", "-bd", "-mx0", path("flip.7z"), "docs/deep/data.bin"});
    std::string bytes = vorna::testing::read_file(temp / "flip.7z");
    bytes[32 + 100] ^= 1;
    temp.write_file("flip.7z", bytes);
    EXPECT_EQ(read_all("flip.7z"), std::unexpected(ArchiveError::unreadable_because(text::sevenz_item_crc_mismatch)));

    // PPMd and BCJ2 blocks list, but their data is not decoded.
    pack("ppmd.7z", {"-m0=PPMd"});
    EXPECT_TRUE(list("ppmd.7z"));
    EXPECT_EQ(read_all("ppmd.7z"),
              std::unexpected(ArchiveError::unreadable_because(text::sevenz_method_unsupported)));

    // A header that declares a 4 GiB dictionary fails before the decoder takes memory.
    pack("greedy.7z", {"-mhc=off", "-m0=LZMA2"});
    bytes = vorna::testing::read_file(temp / "greedy.7z");
    const std::uint64_t header_at = 32 + le32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), 32), 12);
    const std::size_t coder = bytes.find(std::string("\x21\x21\x01", 3), header_at);
    ASSERT_NE(coder, std::string::npos);
    bytes[coder + 3] = 40;
    auto crc = [](std::string_view data) {
        return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    };
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    put32(28, crc(std::string_view(bytes).substr(header_at)));
    put32(8, crc(std::string_view(bytes).substr(12, 20)));
    temp.write_file("greedy.7z", bytes);
    EXPECT_TRUE(list("greedy.7z"));
    EXPECT_EQ(read_all("greedy.7z"), std::unexpected(ArchiveError::of(Kind::SizeLimit)));
}

// An archive still read on a worker when the program exits (a listing or an
// extraction going on at a quit) must find the method tables whole: the exit
// handler below runs after a table's destructor would have, lets the read go
// on and waits for it. Run in a fresh process of this binary, so that the
// handler is registered before the tables first exist.
TEST(SevenZipAtExit, AReadOutlivingMainFindsTheMethodTablesWhole) {
    if (const char* archive = std::getenv("VORNA_TEST_SEVENZ_EXIT")) {
        static const auto* path = new std::string(archive);
        static auto* go_on = new std::promise<void>;
        static auto* thread = new std::thread;
        std::atexit([] {
            go_on->set_value();
            thread->join();
        });
        EXPECT_TRUE(list_archive(*path, std::nullopt, std::make_shared<std::atomic<bool>>(false)));
        *thread = std::thread([released = go_on->get_future()] {
            released.wait();
            const auto listing = list_archive(*path, std::nullopt, std::make_shared<std::atomic<bool>>(false));
            // Printed, since a failed expectation this late reaches no report.
            std::printf("listed again: %s\n", listing && archive_test::rows_of(*listing) == archive_test::tree_rows()
                                                   ? "whole"
                                                   : "not whole");
            std::fflush(stdout);
        });
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const vorna::testing::TempFolder temp;
    archive_test::write_tree(temp);
    const std::string archive = (temp / "packed.7z").string();
    archive_test::run_in_tree(temp, {"7zz", "a", "-bd", "-mx5", archive, "docs", "empty.txt", "top.txt"});
    const auto child = vorna::testing::run_child(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=SevenZipAtExit.*"},
        {.extra_environment = {"VORNA_TEST_SEVENZ_EXIT=" + archive}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("listed again: whole"), std::string::npos) << child.out << child.err;
}

} // namespace
} // namespace vorna::core
