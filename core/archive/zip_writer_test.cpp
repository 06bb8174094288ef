#include "core/archive/zip_writer.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"

#include "core/archive/zip_archive.h"
#include "testing/archive_tree.h"

namespace vorna::core {
namespace {

using vorna::testing::run_child;

// What the peers' readers say of an archive: unzip -t, 7-Zip's test and zipinfo.
struct PeerVerdict {
    bool unzip_ok = false;
    bool sevenzip_ok = false;
    std::string zipinfo;
    std::string why;
};

PeerVerdict ask_peers(const std::string& archive) {
    const vorna::testing::ChildOptions options{.time_limit = std::chrono::seconds(120)};
    PeerVerdict verdict;
    const auto unzip = run_child({"unzip", "-tqq", archive}, options);
    verdict.unzip_ok = unzip.exit_code == 0;
    const auto sevenzip = run_child({"7zz", "t", "-bd", archive}, options);
    verdict.sevenzip_ok = sevenzip.exit_code == 0;
    verdict.zipinfo = run_child({"zipinfo", archive}, options).out;
    verdict.why = unzip.out + unzip.err + sevenzip.out + sevenzip.err;
    return verdict;
}

class ZipWriterTest : public vorna::testing::TempFolderTest {
protected:
    // Runs `fill` over a writer on a new file, then finishes and flushes.
    std::string write_zip(const std::string& name, const std::function<void(ZipWriter&)>& fill) {
        const std::string path = (temp / name).string();
        base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ZipWriter zip(fd.get());
        fill(zip);
        EXPECT_TRUE(zip.finish());
        EXPECT_TRUE(zip.flush());
        return path;
    }

    static void file(ZipWriter& zip, std::string_view name, std::string_view content, std::int64_t time,
                     bool large = false) {
        ASSERT_TRUE(zip.start_file(name, dos_time_from_unix(time), 0640, large));
        // In two pieces: a member's data may come in any number of writes.
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        ASSERT_TRUE(zip.write(bytes.first(bytes.size() / 2)));
        ASSERT_TRUE(zip.write(bytes.subspan(bytes.size() / 2)));
    }
};

TEST_F(ZipWriterTest, PeersAndOurReaderReadBackNamesDataTimesAndModes) {
    const std::int64_t time = 1710505840;
    const std::string big = archive_test::spread_bytes(300000) + std::string(200000, 'z');
    const std::string path = write_zip("a.zip", [&](ZipWriter& zip) {
        ASSERT_TRUE(zip.add_folder("문서/", dos_time_from_unix(time), 040750));
        file(zip, "문서/노트 ü.txt", "안녕하세요\n", time);
        file(zip, "empty", "", time);
        file(zip, "big.bin", big, time + 2);
    });

    const PeerVerdict peers = ask_peers(path);
    EXPECT_TRUE(peers.unzip_ok) << peers.why;
    EXPECT_TRUE(peers.sevenzip_ok) << peers.why;
    EXPECT_NE(peers.zipinfo.find("drwxr-x---"), std::string::npos) << peers.zipinfo;
    EXPECT_NE(peers.zipinfo.find("-rw-r-----"), std::string::npos) << peers.zipinfo;

    auto zip = open_zip_archive(path);
    ASSERT_TRUE(zip);
    std::vector<std::tuple<std::string, bool, std::optional<std::int64_t>>> members;
    for (const ZipMember& m : zip->members) {
        const MemberInfo info = zip_member_info(m);
        members.emplace_back(info.path, info.is_dir, info.modified);
    }
    EXPECT_EQ(members, (decltype(members){{"문서/", true, time},
                                          {"문서/노트 ü.txt", false, time},
                                          {"empty", false, time},
                                          {"big.bin", false, time + 2}}));
    ExtractBudget budget;
    auto contents = archive_test::read_every_file(temp, path, ArchiveFormat::Zip, std::nullopt, budget);
    ASSERT_TRUE(contents);
    EXPECT_EQ(*contents, (std::map<std::string, std::string>{
                             {"문서/노트 ü.txt", "안녕하세요\n"}, {"empty", ""}, {"big.bin", big}}));
    EXPECT_LT(zip->members[3].compressed_size, 320000u); // the run of 'z' was deflated
}

// ZIP64 end records once there are 65,535 members or more, and ZIP64 sizes
// for a member marked large, whatever its real size.
TEST_F(ZipWriterTest, Zip64RecordsForManyMembersAndLargeMarkedFiles) {
    constexpr int folders = 65536;
    const std::string path = write_zip("many.zip", [&](ZipWriter& zip) {
        for (int i = 0; i < folders; ++i)
            ASSERT_TRUE(zip.add_folder("d" + std::to_string(i) + "/", dos_time_from_unix(0), 040755));
        file(zip, "marked-large.txt", "small but marked", 0, true);
    });
    const PeerVerdict peers = ask_peers(path);
    EXPECT_TRUE(peers.unzip_ok) << peers.why;
    EXPECT_TRUE(peers.sevenzip_ok) << peers.why;

    auto zip = open_zip_archive(path);
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->members.size(), folders + 1u);
    ExtractBudget budget;
    auto contents = archive_test::read_every_file(temp, path, ArchiveFormat::Zip, std::nullopt, budget);
    ASSERT_TRUE(contents);
    EXPECT_EQ(*contents, (std::map<std::string, std::string>{{"marked-large.txt", "small but marked"}}));
}

TEST_F(ZipWriterTest, RefusalsAreWriterErrors) {
    write_zip("refused.zip", [&](ZipWriter& zip) {
        const std::uint8_t byte = 1;
        EXPECT_FALSE(zip.write(std::span(&byte, 1))); // no member open
        auto long_name = zip.add_folder(std::string(70000, 'n') + "/", dos_time_from_unix(0), 040755);
        ASSERT_FALSE(long_name);
        EXPECT_EQ(ArchiveError::from_zip(long_name.error()),
                  ArchiveError::unreadable_because(text::zip_name_too_long));
    });
}

} // namespace
} // namespace vorna::core
