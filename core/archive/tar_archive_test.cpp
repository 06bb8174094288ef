#include "core/archive/tar_archive.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/text/text_ids.h"
#include <zlib.h>

#include "testing/archive_tree.h"
#include "core/archive/decoder_input.h"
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

// Words of a small vocabulary in a fixed pseudo-random order: it compresses
// as prose does.
std::string text_like(std::size_t size) {
    static constexpr std::string_view words[] = {"archive ", "member ", "block ", "the ",   "of ",
                                                 "gzip ",    "data\n",  "reads ", "write ", "ahead "};
    std::string text;
    std::uint32_t state = 7;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        text += words[(state >> 16) % std::size(words)];
    }
    text.resize(size);
    return text;
}

// The bytes as one gzip member.
std::string gzipped(std::string_view data) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// What zlib makes of one gzip member when it checks everything itself as it
// decodes: the bytes it gives out, then the error the walk must give (the cut
// text when the data stops early, else zlib's own), if any.
struct Verdict {
    std::string decoded;
    std::optional<ArchiveError> error;
};
Verdict zlib_verdict(std::string_view gz) {
    Verdict verdict;
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    stream.avail_in = static_cast<uInt>(gz.size());
    std::array<char, 65536> out{};
    while (true) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        verdict.decoded.append(out.data(), out.size() - stream.avail_out);
        if (status == Z_STREAM_END) break;
        if (status == Z_BUF_ERROR)
            verdict.error = ArchiveError::unreadable_because(text::compressed_data_cut);
        else if (status != Z_OK)
            verdict.error = ArchiveError::unreadable_because(stream.msg);
        if (verdict.error) break;
    }
    inflateEnd(&stream);
    return verdict;
}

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
                   const TarStopTest& stop = nullptr,
                   std::shared_ptr<std::atomic<std::uint64_t>> counter = nullptr) {
        Walk seen;
        auto result = read_tar_archive((temp / name).string(), format, std::move(counter), cancel, stop,
                                       [&](std::uint64_t index, const MemberInfo& member, ByteReader& data,
                                           LimitState& limits) -> std::expected<void, ArchiveError> {
                                           EXPECT_EQ(index, seen.members.size());
                                           seen.members.push_back(member);
                                           std::string& content = seen.data.emplace_back();
                                           std::array<std::uint8_t, 1000> buffer{};
                                           while (true) {
                                               auto n = data.read(buffer);
                                               if (!n) return std::unexpected(limits.take_limit_error(n.error()));
                                               if (*n == 0) return {};
                                               content.append(reinterpret_cast<const char*>(buffer.data()), *n);
                                           }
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
    const Walk seen = walk("names.tar", ArchiveFormat::Tar, bytes);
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
    const Walk seen = walk("kinds.tar", ArchiveFormat::Tar, bytes);
    ASSERT_FALSE(seen.error);
    ASSERT_EQ(paths(seen), (std::vector<std::string>{"dir/", "link", "contiguous", "binary-size"}));
    EXPECT_TRUE(seen.members[0].is_dir);
    EXPECT_FALSE(seen.members[1].is_dir || seen.members[1].is_file);
    EXPECT_FALSE(seen.members[2].is_file);
    EXPECT_EQ(seen.data[3], "12345");

    EXPECT_TRUE(walk("empty.tar", ArchiveFormat::Tar, "").members.empty());
}

// The top folder as `tar -c .` names it is no member; a ".." folder still is
// one (and unsafe, for the extraction to skip).
TEST_F(TarWalk, TheArchivesOwnTopIsNoMember) {
    const std::string bytes = tar_member("./", "", '5') + tar_member(".", "", '5') + tar_member("./a.txt", "a") +
                              tar_member("../", "", '5') + end_blocks;
    const Walk seen = walk("dot.tar", ArchiveFormat::Tar, bytes);
    ASSERT_FALSE(seen.error);
    EXPECT_EQ(paths(seen), (std::vector<std::string>{"./a.txt", "../"}));
}

TEST_F(TarWalk, DamagedHeadersAreUnreadable) {
    std::string bad_checksum = tar_member("a", "1");
    bad_checksum[0] = 'b';
    std::string overflow(12, '\xff');
    overflow[0] = static_cast<char>(0x80);
    struct Case {
        std::string what;
        std::string bytes;
        TextId why;
    };
    const Case cases[] = {
        {"checksum", bad_checksum, text::tar_checksum_mismatch},
        {"base-256 overflow", tar_header("big", 0, '0', overflow) + end_blocks, text::tar_number_invalid},
        {"octal garbage", tar_header("big", 0, '0', "12x") + end_blocks, text::tar_number_invalid},
        {"cut header", tar_member("a", "1").substr(0, 300) + std::string(1, 'x'), text::tar_header_cut},
        {"bad pax record", tar_member("x", "99 path=a\n", 'x') + tar_member("a", "") + end_blocks,
         text::tar_extended_header_invalid},
    };
    for (const Case& c : cases) {
        // A cut header block is cut; a fuller one is damaged.
        const Walk seen = walk("bad.tar", ArchiveFormat::Tar, c.bytes);
        ASSERT_TRUE(seen.error) << c.what;
        EXPECT_EQ(*seen.error, ArchiveError::unreadable_because(c.why)) << c.what;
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
    EXPECT_EQ(read_tar_archive(path, ArchiveFormat::Tar, nullptr, cancel, [&] { return ++stops, false; }, count),
              std::unexpected(ArchiveError::of(Kind::Cancelled)));
    EXPECT_EQ(visits + stops, 0);

    cancel->store(false);
    EXPECT_TRUE(read_tar_archive(path, ArchiveFormat::Tar, nullptr, cancel, [] { return true; }, count));
    EXPECT_EQ(visits, 0);

    EXPECT_EQ(read_tar_archive(path, ArchiveFormat::Tar, nullptr, cancel, nullptr, count),
              std::unexpected(ArchiveError::of(Kind::NotAFile)));
    EXPECT_EQ(visits, 3);

    // Cancelled by the visitor during the second member: the walk stops after it.
    visits = 0;
    EXPECT_EQ(read_tar_archive(path, ArchiveFormat::Tar, nullptr, cancel, nullptr,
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
    EXPECT_EQ(read_tar_archive((temp / "missing.tar").string(), ArchiveFormat::Tar, nullptr, cancel, nullptr, none),
              std::unexpected(ArchiveError::of(Kind::NotFound)));
    temp.write_file("t.7z", "x");
    EXPECT_EQ(read_tar_archive((temp / "t.7z").string(), ArchiveFormat::SevenZ, nullptr, cancel, nullptr, none),
              std::unexpected(ArchiveError::of(Kind::UnsupportedFormat)));

    // A 512 MiB dictionary asks too much; five bytes are not even a header.
    const std::string lzma_header("\x5d\x00\x00\x00\x20\xff\xff\xff\xff\xff\xff\xff\xff", 13);
    EXPECT_EQ(walk("big.tar.lzma", ArchiveFormat::TarLzma, lzma_header).error, ArchiveError::of(Kind::SizeLimit));
    EXPECT_EQ(walk("short.tar.lzma", ArchiveFormat::TarLzma, lzma_header.substr(0, 5)).error->kind,
              Kind::Unreadable);

    // Zstandard: a 256 MiB window, and a stream that starts with a skippable frame.
    const std::string big_window("\x28\xb5\x2f\xfd\x00\x90\x00\x00\x00", 9);
    const std::string skippable("\x50\x2a\x4d\x18\x00\x00\x00\x00", 8);
    EXPECT_EQ(walk("big.tar.zst", ArchiveFormat::TarZst, big_window).error,
              ArchiveError::unreadable_because("Frame requires too much memory for decoding"));
    EXPECT_EQ(walk("skip.tar.zst", ArchiveFormat::TarZst, skippable).error,
              ArchiveError::unreadable_because("Unknown frame descriptor"));
    EXPECT_EQ(walk("w.tar.Z", ArchiveFormat::TarZ, std::string("\x1f\x9d\x91", 3)).error,
              ArchiveError::unreadable_because(text::compress_width_unsupported));
    EXPECT_EQ(walk("bad.tar.gz", ArchiveFormat::TarGz, std::string("\x1f\x8b\x08\x00garbage-garbage", 19)).error->kind,
              Kind::Unreadable);
    // An empty compressed file is cut short, not an empty archive, as gzip and bzip2 say.
    for (const ArchiveFormat format : {ArchiveFormat::TarGz, ArchiveFormat::TarBz2, ArchiveFormat::TarXz})
        EXPECT_EQ(walk("empty", format, "").error, ArchiveError::unreadable_because(text::compressed_data_cut)) << int(format);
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
    const Layer layers[] = {{".gz", ArchiveFormat::TarGz, {"gzip", "-kn"}},
                            {".bz2", ArchiveFormat::TarBz2, {"bzip2", "-k"}},
                            {".xz", ArchiveFormat::TarXz, {"xz", "-k"}},
                            {".zst", ArchiveFormat::TarZst, {"zstd", "-q"}}};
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
    const Walk seen = walk("long.tar", ArchiveFormat::Tar, pax_member(path_record, "x", "") + end_blocks);
    EXPECT_TRUE(seen.members.empty());
    EXPECT_EQ(seen.error, ArchiveError::of(Kind::SizeLimit));
}

// Gzip data is decoded ahead of the walk on a thread of its own and checked
// against its trailer where the walk reads it. Damaged or cut, it still ends
// the walk with what zlib itself makes of it, after no byte zlib would not
// have given out; a member that fails its check never comes out whole.
TEST_F(TarWalk, DamagedGzipEndsAsTheDecoderJudgesIt) {
    // Over several blocks of read-ahead, and no end blocks: the walk reads up
    // to the trailer.
    const std::string data = text_like(3 << 20);
    const std::string gz = gzipped(tar_member("big.txt", data));
    auto flipped = [&](std::size_t at, char bits) {
        std::string bytes = gz;
        bytes[at] = static_cast<char>(bytes[at] ^ bits);
        return bytes;
    };
    struct Case {
        std::string what;
        std::string bytes;
        bool checked_at_the_end;
    };
    const Case cases[] = {
        {"crc", flipped(gz.size() - 8, 0x01), true},
        {"length", flipped(gz.size() - 2, 0x01), true},
        {"deflate data", flipped(gz.size() / 2, 0x5a), false},
        {"cut in the data", gz.substr(0, gz.size() * 2 / 5), false},
        {"cut in the trailer", gz.substr(0, gz.size() - 3), false},
        {"header flags", flipped(3, static_cast<char>(0xe0)), false},
        {"header crc", flipped(3, 0x02), false},
    };
    for (const Case& c : cases) {
        const Verdict verdict = zlib_verdict(c.bytes);
        ASSERT_TRUE(verdict.error) << c.what;
        const Walk seen = walk("damaged.tar.gz", ArchiveFormat::TarGz, c.bytes);
        EXPECT_EQ(seen.error, *verdict.error) << c.what;
        const std::string given = seen.data.empty() ? "" : seen.data[0];
        EXPECT_TRUE(given.empty() || verdict.decoded.starts_with(tar_header("big.txt", data.size()) + given)) << c.what;
        if (c.checked_at_the_end) EXPECT_LT(given.size(), data.size()) << c.what;
    }
}

// Thousands of small members, the tar stream cut into gzip members at
// points of its own as parallel compressors do: several members end inside
// one block of read-ahead, and each is checked.
TEST_F(TarWalk, ManySmallMembersAcrossManyGzipMembers) {
    std::string tar;
    std::vector<std::string> names;
    std::vector<std::string> contents;
    for (int i = 0; i < 3000; ++i) {
        names.push_back(fmt::format("d{}/f{}.txt", i % 7, i));
        contents.push_back(text_like(static_cast<std::size_t>(i * 37 % 1500)));
        tar += tar_member(names.back(), contents.back());
    }
    tar += end_blocks;
    constexpr std::size_t piece = 100'003;
    std::string gz;
    std::vector<std::size_t> member_ends;
    for (std::size_t at = 0; at < tar.size(); at += piece) {
        gz += gzipped(tar.substr(at, piece));
        member_ends.push_back(gz.size());
    }
    temp.write_file("many.tar.gz", gz);
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    const Walk seen =
        walk_file("many.tar.gz", ArchiveFormat::TarGz, std::make_shared<std::atomic<bool>>(false), nullptr, counter);
    ASSERT_FALSE(seen.error) << seen.error->message(UiLanguage::English);
    EXPECT_EQ(paths(seen), names);
    EXPECT_EQ(seen.data, contents);
    EXPECT_EQ(counter->load(), gz.size());

    // The fifth gzip member's CRC is wrong: the walk ends there, with every
    // member before it whole.
    std::string damaged = gz;
    damaged[member_ends[4] - 8] = static_cast<char>(damaged[member_ends[4] - 8] ^ 0x01);
    const Walk cut = walk("damaged.tar.gz", ArchiveFormat::TarGz, damaged);
    EXPECT_EQ(cut.error, ArchiveError::unreadable_because("incorrect data check"));
    ASSERT_GT(cut.members.size(), 1u);
    ASSERT_LT(cut.members.size(), names.size());
    for (std::size_t i = 0; i + 1 < cut.data.size(); ++i)
        EXPECT_EQ(cut.data[i], contents[i]) << names[i];
}

// A cancel or a stop ends the walk while the decoder is blocks ahead of it.
TEST_F(TarWalk, CancelOrStopWhileTheGzipDecoderRunsAhead) {
    temp.write_file("big.tar.gz", gzipped(tar_member("first.txt", "first") + tar_member("big.txt", text_like(6 << 20)) +
                                          tar_member("after.txt", "after") + end_blocks));
    const std::string path = (temp / "big.tar.gz").string();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    int visits = 0;
    auto result = read_tar_archive(path, ArchiveFormat::TarGz, nullptr, cancel, nullptr,
                                   [&](std::uint64_t, const MemberInfo& member, ByteReader& data,
                                       LimitState& limits) -> std::expected<void, ArchiveError> {
                                       ++visits;
                                       std::array<std::uint8_t, 4096> buffer{};
                                       for (std::size_t got = 0;;) {
                                           auto n = data.read(buffer);
                                           if (!n) return std::unexpected(limits.take_limit_error(n.error()));
                                           if (*n == 0) return {};
                                           got += *n;
                                           if (member.path == "big.txt" && got >= 100 << 10) cancel->store(true);
                                       }
                                   });
    EXPECT_EQ(result, std::unexpected(ArchiveError::of(Kind::Cancelled)));
    EXPECT_EQ(visits, 2);

    cancel->store(false);
    bool stop = false;
    visits = 0;
    EXPECT_TRUE(read_tar_archive(
        path, ArchiveFormat::TarGz, nullptr, cancel, [&] { return stop; },
        [&](std::uint64_t, const MemberInfo&, ByteReader&, LimitState&) -> std::expected<void, ArchiveError> {
            ++visits;
            stop = true;
            return {};
        }));
    EXPECT_EQ(visits, 1);
}

} // namespace
} // namespace vorna::core
