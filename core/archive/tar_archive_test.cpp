#include "core/archive/tar_archive.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/archive_tree.h"
#include "core/archive/unix_compress.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

// Writes text over the block's bytes at a field's offset.
void put(std::string& block, std::size_t at, std::string_view text) { std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(at)); }

void seal(std::string& block) {
    put(block, 148, "        ");
    unsigned sum = 0;
    for (unsigned char c : block) sum += c;
    put(block, 148, fmt::format("{:06o}", sum) + std::string("\0 ", 2));
}

// One header block; the size field can be given raw (base-256 cases).
std::string tar_header(std::string_view name, std::uint64_t size, char type = '0',
                       std::optional<std::string> raw_size = std::nullopt) {
    std::string block(512, '\0');
    put(block, 0, name.substr(0, 100));
    put(block, 100, "0000644");
    put(block, 108, "0000000");
    put(block, 116, "0000000");
    put(block, 124, raw_size.value_or(fmt::format("{:011o}", size)));
    put(block, 136, "14500000000");
    block[156] = type;
    put(block, 257, std::string("ustar\0" "00", 8));
    seal(block);
    return block;
}

std::string padded(std::string data) {
    data.resize((data.size() + 511) / 512 * 512, '\0');
    return data;
}

std::string tar_member(std::string_view name, std::string_view data, char type = '0') {
    return tar_header(name, data.size(), type) + padded(std::string(data));
}

std::string pax_member(std::string_view records, std::string_view name, std::string_view data) {
    return tar_member("PaxHeaders/x", records, 'x') + tar_member(name, data);
}

std::string pax_record(std::string_view key, std::string_view value) {
    // The length counts itself, so find the fixed point.
    std::size_t length = key.size() + value.size() + 3;
    while (std::to_string(length).size() + key.size() + value.size() + 3 != length) ++length;
    return fmt::format("{} {}={}\n", length, key, value);
}

const std::string end_blocks(1024, '\0');

struct Walk {
    std::vector<MemberInfo> members;
    std::vector<std::string> data;
    std::optional<ArchiveError> error;
};

class TarWalk : public vorna::testing::TempFolderTest {
protected:
    Walk walk(std::string_view name, ArchiveFormat format, std::string_view bytes,
              const CancelFlag& cancel = std::make_shared<std::atomic<bool>>(false),
              const TarStopTest& stop = nullptr) {
        temp.write_file(name, bytes);
        return walk_file(name, format, cancel, stop);
    }

    Walk walk_file(std::string_view name, ArchiveFormat format,
                   const CancelFlag& cancel = std::make_shared<std::atomic<bool>>(false),
                   const TarStopTest& stop = nullptr) {
        Walk seen;
        auto result = read_tar_archive((temp / name).string(), format, nullptr, cancel, stop,
                                       [&](std::uint64_t index, const MemberInfo& member, ByteReader& data,
                                           LimitState& limits) -> std::expected<void, ArchiveError> {
                                           EXPECT_EQ(index, seen.members.size());
                                           seen.members.push_back(member);
                                           std::string content;
                                           std::array<std::uint8_t, 1000> buffer{};
                                           while (true) {
                                               auto n = data.read(buffer);
                                               if (!n) return std::unexpected(limits.take_limit_error(n.error()));
                                               if (*n == 0) break;
                                               content.append(reinterpret_cast<const char*>(buffer.data()), *n);
                                           }
                                           seen.data.push_back(std::move(content));
                                           return {};
                                       });
        if (!result) seen.error = result.error();
        return seen;
    }

    static std::vector<std::string> paths(const Walk& walk) {
        std::vector<std::string> paths;
        for (const auto& m : walk.members) paths.push_back(m.path);
        return paths;
    }

    void run(const std::vector<std::string>& argv) {
        const auto result = vorna::testing::run_child(argv, {.time_limit = std::chrono::seconds(30),
                                                             .input = {},
                                                             .extra_environment = {},
                                                             .working_folder = temp.path().string()});
        ASSERT_EQ(result.exit_code, 0) << argv[0] << ": " << result.err;
    }
};

TEST_F(TarWalk, NamesFromGnuLongNamesPaxAndUstarPrefix) {
    const std::string long_name = std::string(150, 'n') + ".txt";
    const std::string bytes = tar_member("././@LongLink", long_name + '\0', 'L') + tar_member("cut", "one") +
                              pax_member(pax_record("path", "pax/이름.txt") + pax_record("size", "2"), "short", "xy") +
                              [] {
                                  std::string header = tar_header("name.txt", 3);
                                  // A ustar prefix: rebuild with the prefix field filled and the checksum redone.
                                  put(header, 345, "prefix");
                                  seal(header);
                                  return header + padded("abc");
                              }() +
                              end_blocks;
    const Walk seen = walk("names.tar", archive_format::tar, bytes);
    ASSERT_FALSE(seen.error) << seen.error->message(UiLanguage::English);
    EXPECT_EQ(paths(seen), (std::vector<std::string>{long_name, "pax/이름.txt", "prefix/name.txt"}));
    EXPECT_EQ(seen.data, (std::vector<std::string>{"one", "xy", "abc"}));
    EXPECT_EQ(seen.members[0].modified, 0145'0000'0000);
}

TEST_F(TarWalk, KindsSizesAndTheEndOfTheArchive) {
    std::string huge_size(12, '\0');
    huge_size[0] = static_cast<char>(0x80);
    huge_size[11] = 5; // base-256: 5 bytes
    const std::string bytes = tar_member("dir/", "", '5') + tar_member("link", "", '2') +
                              tar_member("contiguous", "c", '7') +
                              tar_header("binary-size", 5, '0', huge_size) + padded("12345") + end_blocks +
                              tar_member("after-the-end", "x");
    const Walk seen = walk("kinds.tar", archive_format::tar, bytes);
    ASSERT_FALSE(seen.error);
    ASSERT_EQ(paths(seen), (std::vector<std::string>{"dir/", "link", "contiguous", "binary-size"}));
    EXPECT_TRUE(seen.members[0].is_dir);
    EXPECT_FALSE(seen.members[1].is_dir || seen.members[1].is_file);
    EXPECT_FALSE(seen.members[2].is_file);
    EXPECT_EQ(seen.data[3], "12345");

    EXPECT_TRUE(walk("empty.tar", archive_format::tar, "").members.empty());
}

TEST_F(TarWalk, DamagedHeadersAreUnreadable) {
    std::string bad_checksum = tar_member("a", "1");
    bad_checksum[0] = 'b';
    std::string overflow(12, '\xff');
    overflow[0] = static_cast<char>(0x80);
    struct Case {
        std::string what;
        std::string bytes;
        std::string_view why;
    };
    const Case cases[] = {
        {"checksum", bad_checksum, tar_text::bad_checksum},
        {"base-256 overflow", tar_header("big", 0, '0', overflow) + end_blocks, tar_text::bad_number},
        {"octal garbage", tar_header("big", 0, '0', "12x") + end_blocks, tar_text::bad_number},
        {"cut header", tar_member("a", "1").substr(0, 300) + std::string(1, 'x'), tar_text::cut_header},
        {"bad pax record", tar_member("x", "99 path=a\n", 'x') + tar_member("a", "") + end_blocks,
         tar_text::bad_extension},
    };
    for (const Case& c : cases) {
        // A cut header block is cut; a fuller one is damaged.
        const Walk seen = walk("bad.tar", archive_format::tar, c.bytes);
        ASSERT_TRUE(seen.error) << c.what;
        EXPECT_EQ(*seen.error, ArchiveError::unreadable_because(std::string(c.why))) << c.what;
    }
}

TEST_F(TarWalk, CancelStopAndVisitorErrorsEndTheWalk) {
    const std::string bytes = tar_member("1", "a") + tar_member("2", "b") + tar_member("3", "c") +
                              tar_member("4", "d") + end_blocks;
    temp.write_file("four.tar", bytes);
    const std::string path = (temp / "four.tar").string();
    int visits = 0;
    int stops = 0;
    auto count = [&](std::uint64_t index, const MemberInfo&, ByteReader&,
                     LimitState&) -> std::expected<void, ArchiveError> {
        ++visits;
        if (index == 2) return std::unexpected(ArchiveError::of(Kind::NotAFile));
        return {};
    };
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    EXPECT_EQ(read_tar_archive(path, archive_format::tar, nullptr, cancel, [&] { return ++stops, false; }, count),
              std::unexpected(ArchiveError::of(Kind::Cancelled)));
    EXPECT_EQ(visits + stops, 0);

    cancel->store(false);
    EXPECT_TRUE(read_tar_archive(path, archive_format::tar, nullptr, cancel, [] { return true; }, count));
    EXPECT_EQ(visits, 0);

    EXPECT_EQ(read_tar_archive(path, archive_format::tar, nullptr, cancel, nullptr, count),
              std::unexpected(ArchiveError::of(Kind::NotAFile)));
    EXPECT_EQ(visits, 3);

    // Cancelled by the visitor during the second member: the walk stops after it.
    visits = 0;
    EXPECT_EQ(read_tar_archive(path, archive_format::tar, nullptr, cancel, nullptr,
                               [&](std::uint64_t, const MemberInfo&, ByteReader&,
                                   LimitState&) -> std::expected<void, ArchiveError> {
                                   if (++visits == 2) cancel->store(true);
                                   return {};
                               }),
              std::unexpected(ArchiveError::of(Kind::Cancelled)));
    EXPECT_EQ(visits, 2);
}

TEST_F(TarWalk, OpeningAndFormatFailures) {
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto none = [](std::uint64_t, const MemberInfo&, ByteReader&, LimitState&) -> std::expected<void, ArchiveError> {
        return {};
    };
    EXPECT_EQ(read_tar_archive((temp / "missing.tar").string(), archive_format::tar, nullptr, cancel, nullptr, none),
              std::unexpected(ArchiveError::of(Kind::NotFound)));
    temp.write_file("t.7z", "x");
    EXPECT_EQ(read_tar_archive((temp / "t.7z").string(), archive_format::seven_z, nullptr, cancel, nullptr, none),
              std::unexpected(ArchiveError::of(Kind::UnsupportedFormat)));

    // A 512 MiB dictionary asks too much; five bytes are not even a header.
    const std::string lzma_header("\x5d\x00\x00\x00\x20\xff\xff\xff\xff\xff\xff\xff\xff", 13);
    EXPECT_EQ(walk("big.tar.lzma", archive_format::tar_lzma, lzma_header).error, ArchiveError::of(Kind::SizeLimit));
    EXPECT_EQ(walk("short.tar.lzma", archive_format::tar_lzma, lzma_header.substr(0, 5)).error->kind,
              Kind::Unreadable);

    // Zstandard: a 256 MiB window, and a stream that starts with a skippable frame.
    const std::string big_window("\x28\xb5\x2f\xfd\x00\x90\x00\x00\x00", 9);
    const std::string skippable("\x50\x2a\x4d\x18\x00\x00\x00\x00", 8);
    EXPECT_EQ(walk("big.tar.zst", archive_format::tar_zst, big_window).error,
              ArchiveError::unreadable_because("Frame requires too much memory for decoding"));
    EXPECT_EQ(walk("skip.tar.zst", archive_format::tar_zst, skippable).error,
              ArchiveError::unreadable_because("Unknown frame descriptor"));
    EXPECT_EQ(walk("w.tar.Z", archive_format::tar_z, std::string("\x1f\x9d\x91", 3)).error,
              ArchiveError::unreadable_because(std::string(lzw_text::bad_width)));
    EXPECT_EQ(walk("bad.tar.gz", archive_format::tar_gz, std::string("\x1f\x8b\x08\x00garbage-garbage", 19)).error->kind,
              Kind::Unreadable);
}

// Parallel compressors write several gzip members or Zstandard frames; bzip2
// and xz streams are concatenated the same way. Every piece is read.
TEST_F(TarWalk, ConcatenatedStreamsAreReadToTheEnd) {
    temp.write_file("part1.tar", tar_member("first.txt", "one"));
    temp.write_file("part2.tar", tar_member("second.txt", "two") + end_blocks);
    struct Layer {
        std::string suffix;
        ArchiveFormat format;
        std::vector<std::string> command;
    };
    const Layer layers[] = {{".gz", archive_format::tar_gz, {"gzip", "-kn"}},
                            {".bz2", archive_format::tar_bz2, {"bzip2", "-k"}},
                            {".xz", archive_format::tar_xz, {"xz", "-k"}},
                            {".zst", archive_format::tar_zst, {"zstd", "-q"}}};
    for (const Layer& layer : layers) {
        for (const char* part : {"part1.tar", "part2.tar"}) {
            auto argv = layer.command;
            argv.push_back(part);
            run(argv);
        }
        const std::string name = "two" + layer.suffix;
        temp.write_file(name, vorna::testing::read_file(temp / ("part1.tar" + layer.suffix)) +
                                  vorna::testing::read_file(temp / ("part2.tar" + layer.suffix)));
        const Walk seen = walk_file(name, layer.format);
        ASSERT_FALSE(seen.error) << layer.suffix << ": " << seen.error->message(UiLanguage::English);
        EXPECT_EQ(paths(seen), (std::vector<std::string>{"first.txt", "second.txt"})) << layer.suffix;
        EXPECT_EQ(seen.data, (std::vector<std::string>{"one", "two"})) << layer.suffix;
    }
}

TEST_F(TarWalk, HeadersBetweenMembersAreBoundedAndSoIsTheStream) {
    // An extended header of 40 MiB passes the 32 MiB allowed between members.
    const std::string path_record = pax_record("path", std::string(40 << 20, 'p'));
    const Walk seen = walk("long.tar", archive_format::tar, pax_member(path_record, "x", "") + end_blocks);
    EXPECT_TRUE(seen.members.empty());
    EXPECT_EQ(seen.error, ArchiveError::of(Kind::SizeLimit));
}

} // namespace
} // namespace vorna::core
