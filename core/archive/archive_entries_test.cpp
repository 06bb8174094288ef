#include "core/archive/archive_entries.h"
#include <fmt/format.h>

#include <zlib.h>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"

#include "testing/archive_tree.h"
#include "core/archive/tar_archive.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

class ArchiveEntries : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override { archive_test::write_tree(temp); }

    std::string tar_of(std::string name, std::vector<std::string> flags, std::vector<std::string> items) {
        std::vector<std::string> argv = {"tar", "-cf", (temp / name).string()};
        argv.insert(argv.end(), flags.begin(), flags.end());
        argv.insert(argv.end(), items.begin(), items.end());
        archive_test::run_in_tree(temp, argv);
        return (temp / name).string();
    }

    // Writes every file member, counting them, with a visitor hook.
    std::expected<void, ArchiveError> write_all(const std::string& path, ExtractBudget& budget,
                                                const std::function<void()>& after_open = {}) {
        const auto out = temp.make_folder("out");
        return read_archive_entries(path, archive_format_of(path), std::nullopt, budget,
                                    [&](std::uint64_t index, const MemberInfo& member) -> MemberAction {
                                        if (!member.is_file) return SkipMember{};
                                        ++written;
                                        if (after_open) after_open();
                                        return std::make_unique<LimitedWriter>(
                                            budget,
                                            base::UniqueFd(::open((out / std::to_string(index)).c_str(),
                                                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0600)),
                                            member.modified);
                                    });
    }

    int written = 0;
};

TEST_F(ArchiveEntries, ABombEndsWithTheSizeLimitAndSkippedDataIsDrained) {
    temp.write_file("tree/zeros", std::string(4 << 20, '\0'));
    const std::string path = tar_of("bomb.tar.gz", {"-z"}, {"zeros", "top.txt"});
    ExtractBudget budget;
    budget.output_budget = 1 << 20;
    EXPECT_EQ(write_all(path, budget), std::unexpected(ArchiveError::of(Kind::SizeLimit)));

    // Skipping the big member still reaches the member after it.
    ExtractBudget skipping;
    std::vector<std::string> seen;
    EXPECT_TRUE(read_archive_entries(path, ArchiveFormat::TarGz, std::nullopt, skipping,
                                     [&](std::uint64_t, const MemberInfo& member) -> MemberAction {
                                         seen.push_back(member.path);
                                         return SkipMember{};
                                     }));
    EXPECT_EQ(seen, (std::vector<std::string>{"zeros", "top.txt"}));
}

TEST_F(ArchiveEntries, CutMemberCancelAndStop) {
    const std::string whole = vorna::testing::read_file(tar_of("t.tar", {}, {"docs/deep/data.bin", "top.txt"}));
    temp.write_file("cut.tar", whole.substr(0, 512 + 10000));
    ExtractBudget cut;
    EXPECT_EQ(write_all((temp / "cut.tar").string(), cut),
              std::unexpected(ArchiveError::unreadable_because(text::tar_member_cut)));

    // Cancelled while the first member's data is copied.
    ExtractBudget cancelled;
    cancelled.progress_sink = [&](const ProgressReport&) { cancelled.cancel->store(true); };
    EXPECT_EQ(write_all((temp / "t.tar").string(), cancelled), std::unexpected(ArchiveError::of(Kind::Cancelled)));

    // The stop switch set by the visitor ends the walk, successfully, after that member.
    ExtractBudget stopping;
    written = 0;
    EXPECT_TRUE(write_all((temp / "t.tar").string(), stopping, [&] { stopping.stop = true; }));
    EXPECT_EQ(written, 1);
    EXPECT_EQ(vorna::testing::read_file(temp / "out" / "0"), archive_test::tree_files().at("docs/deep/data.bin"));
}

// 200,001 empty members, gzip-compressed in memory: the last one is refused
// even though the visitor would skip it.
TEST_F(ArchiveEntries, TooManyMembers) {
    std::string tar_stream;
    tar_stream.reserve(200001 * 512 + 1024);
    std::string header(512, '\0');
    std::copy_n("0000644\0", 8, header.begin() + 100);
    std::copy_n("00000000000\0", 12, header.begin() + 124);
    header[156] = '0';
    for (int i = 0; i < 200001; ++i) {
        std::string block = header;
        const std::string name = "m" + std::to_string(i);
        std::copy(name.begin(), name.end(), block.begin());
        std::fill_n(block.begin() + 148, 8, ' ');
        unsigned sum = 0;
        for (unsigned char c : block) sum += c;
        const std::string checksum = fmt::format("{:06o}", sum);
        std::copy(checksum.begin(), checksum.end(), block.begin() + 148);
        block[154] = '\0';
        tar_stream += block;
    }
    tar_stream.append(1024, '\0');
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string compressed(deflateBound(&stream, tar_stream.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(tar_stream.data());
    stream.avail_in = static_cast<uInt>(tar_stream.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    temp.write_file("many.tar.gz", compressed);

    ExtractBudget budget;
    std::uint64_t visits = 0;
    EXPECT_EQ(read_archive_entries((temp / "many.tar.gz").string(), ArchiveFormat::TarGz, std::nullopt, budget,
                                   [&](std::uint64_t, const MemberInfo&) -> MemberAction {
                                       ++visits;
                                       return SkipMember{};
                                   }),
              std::unexpected(ArchiveError::of(Kind::TooManyItems)));
    EXPECT_EQ(visits, 200000u);
}

} // namespace
} // namespace vorna::core
