#include "core/archive/xar_reader.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <zlib.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/text/text_ids.h"

#include "core/archive/member_data.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

std::string zlib_bytes(std::string_view data, bool gzip = false) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string bzip2_bytes(std::string_view data) {
    std::string out(data.size() * 2 + 600, '\0');
    unsigned length = static_cast<unsigned>(out.size());
    BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()), static_cast<unsigned>(data.size()),
                             9, 0, 0);
    out.resize(length);
    return out;
}

std::string lzma_bytes(std::string_view data, bool xz, std::uint32_t dictionary = 1 << 16) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    options.dict_size = dictionary;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (xz) {
        lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        EXPECT_EQ(lzma_stream_encoder(&stream, filters, LZMA_CHECK_CRC32), LZMA_OK);
    } else {
        EXPECT_EQ(lzma_alone_encoder(&stream, &options), LZMA_OK);
    }
    std::string out(data.size() * 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = out.size();
    while (lzma_code(&stream, LZMA_FINISH) == LZMA_OK) {}
    out.resize(stream.total_out);
    lzma_end(&stream);
    return out;
}

void put_be(std::string& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string xar_file(std::string_view toc, std::string_view heap, std::uint16_t header_size = 28,
                     std::optional<std::uint64_t> declared_toc = std::nullopt) {
    const std::string compressed = zlib_bytes(toc);
    std::string out = "xar!";
    put_be(out, header_size, 2);
    put_be(out, 1, 2);
    put_be(out, compressed.size(), 8);
    put_be(out, declared_toc.value_or(toc.size()), 8);
    put_be(out, 1, 4);
    out.resize(header_size, '\0');
    return out + compressed + std::string(heap);
}

std::string file_element(std::string_view name, std::string_view type, std::string_view inner = {}) {
    return fmt::format("<file id=\"1\"><name>{}</name><type>{}</type>{}</file>", name, type, inner);
}

std::string data_element(std::uint64_t offset, std::uint64_t length, std::uint64_t size, std::string_view style) {
    return fmt::format("<data><offset>{}</offset><length>{}</length><size>{}</size>"
                       "<encoding style=\"{}\"/></data>",
                       offset, length, size, style);
}

std::string toc_of(std::string_view files) {
    return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xar>\n <toc>\n<!-- made > here -->"
                       "<creation-time>2023-01-02T03:04:05</creation-time>{}</toc>\n</xar>\n",
                       files);
}

FsResult<std::vector<LegacyMember>> read_xar(std::string_view bytes) {
    MemorySource source(bytes);
    return read_legacy_archive(ArchiveFormat::Xar, source);
}

TEST(XarReader, FoldersNamesTimesAndOrder) {
    const std::string toc = toc_of(file_element(
        "a", "directory",
        "<mtime>2023-01-02T03:04:05Z</mtime>" +
            file_element("A &amp; B", "file", data_element(0, 3, 3, "application/octet-stream")) +
            file_element("  x  ", "symlink")));
    const auto members = read_xar(xar_file(toc, "abc"));
    ASSERT_TRUE(members) << members.error().display_text();
    ASSERT_EQ(members->size(), 3u);
    const auto& m = *members;
    EXPECT_EQ(m[0].path, "a/A & B");
    EXPECT_TRUE(m[0].is_file);
    EXPECT_EQ(m[0].size, 3u);
    EXPECT_EQ(m[0].data_offset, 28 + zlib_bytes(toc).size());
    EXPECT_EQ(m[0].encoding, MemberEncoding::Stored);
    EXPECT_EQ(m[1].path, "a/  x  ");
    EXPECT_FALSE(m[1].is_file || m[1].is_dir);
    EXPECT_EQ(m[2].path, "a");
    EXPECT_TRUE(m[2].is_dir);
    EXPECT_EQ(m[2].modified, 1672628645);

    // A folder whose name comes after its contents gives them no folder part.
    const auto late = read_xar(xar_file(toc_of("<file>" + file_element("b", "file") + "<name>\nlate\n</name></file>"), ""));
    ASSERT_TRUE(late);
    EXPECT_EQ((*late)[0].path, "b");
    EXPECT_EQ((*late)[1].path, "late");
}

// A name that is not UTF-8 stands in the table as Base64 (enctype="base64"):
// the member's path is those bytes, also as a folder of others; a text that
// is not Base64 stays as written.
TEST(XarReader, Base64NamesAreTheirBytes) {
    const auto named = [](std::string_view base64, std::string_view type, std::string_view inner = {}) {
        return fmt::format("<file id=\"1\"><name enctype=\"base64\">{}</name><type>{}</type>{}</file>", base64, type,
                           inner);
    };
    const std::string toc =
        toc_of(named("ZOk=", "directory", named("Y2Fm6S50eHQ=", "file") + named("Y2Fmwy50eHQ=", "file")) +
               named("not base64!", "file"));
    const auto members = read_xar(xar_file(toc, ""));
    ASSERT_TRUE(members) << members.error().display_text();
    std::vector<std::string> paths;
    for (const auto& m : *members) paths.push_back(m.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"d\xE9/caf\xE9.txt", "d\xE9/caf\xC3.txt", "d\xE9", "not base64!"}));
}

TEST(XarReader, EncodingsAndBounds) {
    const std::string styles[] = {"application/x-gzip", "application/x-bzip2", "application/x-xz", "application/x-7z"};
    const MemberEncoding expected[] = {MemberEncoding::Deflate, MemberEncoding::Bzip2, MemberEncoding::Lzma};
    for (int i = 0; i < 3; ++i) {
        const auto members = read_xar(xar_file(toc_of(file_element("f", "file", data_element(0, 1, 1, styles[i]))), "z"));
        ASSERT_TRUE(members);
        EXPECT_EQ((*members)[0].encoding, expected[i]);
    }
    // A member without an offset never fails on its style; one with data does.
    EXPECT_TRUE(read_xar(xar_file(toc_of(file_element("f", "file", "<data><encoding style=\"x/y\"/></data>")), "")));
    // A folder's data is not bounds-checked.
    EXPECT_TRUE(read_xar(xar_file(toc_of(file_element("d", "directory", data_element(99, 9, 9, ""))), "")));
    // Data ending exactly at the end of the file is accepted.
    EXPECT_TRUE(read_xar(xar_file(toc_of(file_element("f", "file", data_element(1, 2, 2, ""))), "abc")));

    std::string open_254, close_254;
    for (int i = 0; i < 254; ++i) open_254 += "<d>", close_254 += "</d>";
    const std::string deep = toc_of(open_254 + close_254);
    EXPECT_TRUE(read_xar(xar_file(deep, ""))); // 256 open elements with xar and toc
    std::string too_deep_open, too_deep_close;
    for (int i = 0; i < 255; ++i) too_deep_open += "<d>", too_deep_close += "</d>";

    std::string long_folder = std::string(8193, 'n');
    std::string header27 = xar_file(toc_of(""), "", 28);
    header27[5] = 27;

    const std::pair<std::string, std::string_view> errors[] = {
        {"xar?" + std::string(30, '\0'), "xar 형식이 아님"},
        {header27, "xar 머리가 올바르지 않음"},
        {xar_file(toc_of(""), "").substr(0, 40), "xar 머리가 올바르지 않음"},
        {xar_file("<xar>\xff</xar>", ""), "xar 목차가 올바르지 않음"},
        {xar_file("<xar", ""), "xar 목차가 올바르지 않음"},
        {xar_file("<xar></toc>", ""), "xar 목차가 올바르지 않음"},
        {xar_file("<xar><name>", ""), "xar 목차가 올바르지 않음"},
        {xar_file("<xar>", ""), "xar 목차가 올바르지 않음"},
        {xar_file(toc_of(too_deep_open + too_deep_close), ""), "xar 목차가 너무 깊음"},
        {xar_file(toc_of("<file><name>" + long_folder + "</name><file></file></file>"), ""), "xar 경로가 너무 김"},
        {xar_file(toc_of(file_element("f", "file", "<data><offset>x</offset></data>")), ""), "xar 위치가 올바르지 않음"},
        {xar_file(toc_of(file_element("f", "file", "<data><length>-1</length></data>")), ""), "xar 길이가 올바르지 않음"},
        {xar_file(toc_of(file_element("f", "file", "<data><size>1 2</size></data>")), ""), "xar 크기가 올바르지 않음"},
        {xar_file(toc_of(file_element("f", "file", data_element(1, 3, 3, ""))), "abc"), "xar 항목 내용이 잘려 있음"},
        {xar_file(toc_of(file_element("f", "file", data_element(0, 1, 1, styles[3]))), "a"),
         "지원하지 않는 xar 압축 방식"},
        {xar_file(toc_of(file_element("f", "file", data_element(18446744073709551615u, 0, 0, ""))), ""),
         "xar 위치가 올바르지 않음"},
    };
    for (const auto& [bytes, message] : errors) {
        const auto result = read_xar(bytes);
        ASSERT_FALSE(result) << message;
        EXPECT_EQ(result.error().display_text(), message);
    }
}

TEST(XarReader, OversizedTable) {
    // Nesting is limited, so a table of 64 MiB of plain text is the way past
    // the decoded-size cap.
    const auto result = read_xar(xar_file(std::string(0x4000001, ' '), "", 28, 0x4000000));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display_text(), "xar 목차가 너무 큼");
}

TEST(XarReader, UnescapeAndTimes) {
    EXPECT_EQ(xml_unescape("A &amp; B &lt;&gt;&quot;&apos;"), "A & B <>\"'");
    EXPECT_EQ(xml_unescape("&#x41;&#66;&#x+43;"), "ABC");
    EXPECT_EQ(xml_unescape("&#xD800;&bogus;&#x110000; & no end"), "&#xD800;&bogus;&#x110000; & no end");
    EXPECT_EQ(parse_xar_time("2023-01-02T03:04:05Z"), 1672628645);
    EXPECT_EQ(parse_xar_time(" 2023-01-02T03:04:05.750Z "), 1672628645);
    EXPECT_EQ(parse_xar_time("2023-01-02"), std::nullopt);
    EXPECT_EQ(parse_xar_time("2023-13-02T00:00:00Z"), std::nullopt);
    EXPECT_EQ(parse_xar_time("2023-01-02-09T03:04:05:99"), 1672628645);
    EXPECT_EQ(parse_xar_time("2023-01T03:04:05"), std::nullopt);
}

class XarMemberData : public vorna::testing::TempFolderTest {
protected:
    // Copies the one member of a xar file whose heap is `stored` into a
    // file and gives back what was written, or the extraction's error.
    std::expected<std::string, ArchiveError> extract(std::string_view style, std::string_view stored,
                                                     std::uint64_t budget = 1 << 30) {
        const std::string bytes = xar_file(
            toc_of(file_element("f", "file", data_element(0, stored.size(), 0, style))), stored);
        MemorySource source(bytes);
        auto members = read_legacy_archive(ArchiveFormat::Xar, source);
        if (!members) return std::unexpected(ArchiveError::unreadable(members.error()));
        ExtractBudget run;
        run.output_budget = budget;
        const auto target = temp / fmt::format("out{}", ++count_);
        {
            LimitedWriter writer(run, base::UniqueFd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)),
                                 std::nullopt);
            auto copied = copy_legacy_entry_data(source, members->front(), writer);
            if (!copied) return std::unexpected(run.take_limit_error(copied.error()));
        }
        return vorna::testing::read_file(target);
    }

    static std::optional<ArchiveError> failure(const std::expected<std::string, ArchiveError>& result) {
        if (result) return std::nullopt;
        return result.error();
    }

    int count_ = 0;
};

TEST_F(XarMemberData, EveryEncoding) {
    std::string data;
    for (int i = 0; i < 5000; ++i) data += fmt::format("line {}\n", i % 97);
    EXPECT_EQ(extract("", data), data);
    EXPECT_EQ(extract("application/zlib", zlib_bytes(data)), data);
    EXPECT_EQ(extract("application/x-gzip", zlib_bytes(data, true) + "trailing bytes"), data);
    // Only a member's first gzip member counts: what follows it is ignored.
    EXPECT_EQ(extract("application/x-gzip", zlib_bytes(data, true) + zlib_bytes("more", true)), data);
    EXPECT_EQ(extract("application/x-gzip", zlib_bytes(data)), data); // zlib framing under a gzip style
    EXPECT_EQ(extract("application/x-bzip2", bzip2_bytes("first ") + bzip2_bytes(data)), "first " + data);
    EXPECT_EQ(extract("application/x-xz", lzma_bytes(data, true) + lzma_bytes("more", true)), data + "more");
    EXPECT_EQ(extract("application/x-lzma", lzma_bytes(data, false)), data);
}

TEST_F(XarMemberData, Failures) {
    using Kind = ArchiveError::Kind;
    const std::string data(100000, 'q');
    // The writer's budget decides, whatever size the table declares.
    EXPECT_EQ(failure(extract("application/x-xz", lzma_bytes(data, true), 99999)), ArchiveError::of(Kind::SizeLimit));

    // A 1 GiB dictionary: damaged data for the stand-alone format, a size
    // limit for xz, whose block header asks for it.
    const std::string greedy_alone = std::string("\x5d\x00\x00\x00\x40", 5) + std::string(8, '\xff') + "abcdef";
    EXPECT_EQ(failure(extract("application/x-lzma", greedy_alone)),
              ArchiveError::unreadable_because("needed memory too big for mem_limit_kb"));
    std::string greedy_xz = lzma_bytes("data", true);
    ASSERT_EQ(greedy_xz.substr(12, 4), std::string("\x02\x00\x21\x01", 4));
    greedy_xz[16] = 36; // dictionary (2 | 0) << (36 / 2 + 11) = 1 GiB
    const uLong check = crc32(0, reinterpret_cast<const Bytef*>(greedy_xz.data() + 12), 8);
    for (int i = 0; i < 4; ++i) greedy_xz[20 + i] = static_cast<char>((check >> (8 * i)) & 0xFF);
    EXPECT_EQ(failure(extract("application/x-xz", greedy_xz)), ArchiveError::of(Kind::SizeLimit));

    EXPECT_EQ(failure(extract("application/x-lzma", std::string("\x5d\x00\x00\x01", 4)))->kind, Kind::Unreadable);
    // Properties past the last valid one (224) are damaged too.
    EXPECT_EQ(failure(extract("application/x-lzma", std::string("\xe1\x00\x00\x01\x00", 5) + std::string(8, '\xff')))->kind,
              Kind::Unreadable);
    EXPECT_EQ(failure(extract("application/x-gzip", zlib_bytes(data, true).substr(0, 60)))->kind, Kind::Unreadable);
    EXPECT_EQ(failure(extract("application/zlib", "\x78\x9c garbage"))->kind, Kind::Unreadable);
    EXPECT_EQ(failure(extract("application/x-bzip2", bzip2_bytes(data).substr(0, 40)))->kind, Kind::Unreadable);
    EXPECT_EQ(failure(extract("application/x-bzip2", "")), ArchiveError::unreadable_because(text::compressed_data_cut));
    EXPECT_EQ(failure(extract("application/x-xz", lzma_bytes(data, true).substr(0, 60)))->kind, Kind::Unreadable);
}

TEST_F(XarMemberData, StoredDataCutShortAndCancel) {
    const std::string bytes = "0123456789";
    MemorySource source(bytes);
    ExtractBudget run;
    const auto target = temp / "cut";
    LimitedWriter writer(run, base::UniqueFd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)),
                         std::nullopt);
    const LegacyMember beyond{.modified = {}, .path = "m", .data_offset = 6, .data_length = 8, .size = 8,
                              .is_dir = false, .is_file = true, .encoding = MemberEncoding::Stored};
    auto copied = copy_legacy_entry_data(source, beyond, writer);
    ASSERT_FALSE(copied);
    EXPECT_EQ(run.take_limit_error(copied.error()), ArchiveError::unreadable_because(text::archive_member_cut));
    EXPECT_EQ(vorna::testing::read_file(target), "6789");

    LegacyMember empty = beyond;
    empty.data_length = 0;
    EXPECT_TRUE(copy_legacy_entry_data(source, empty, writer));

    run.cancel->store(true);
    copied = copy_legacy_entry_data(source, beyond, writer);
    ASSERT_FALSE(copied);
    EXPECT_EQ(run.take_limit_error(copied.error()), ArchiveError::of(ArchiveError::Kind::Cancelled));
}

} // namespace
} // namespace vorna::core
