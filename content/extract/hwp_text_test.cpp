#include "content/extract/hwp_text.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "content/extract/compound_file.h"
#include "content/extract/extracted_text.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using testing::TempFolderTest;

void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A compound file as office programs write it: 512-byte sectors, streams
// under 4,096 bytes in the mini stream, one storage level below the root.
struct CfbStream {
    std::string storage; // "" for the root
    std::string name;
    std::string data;
};

std::string build_compound_file(const std::vector<CfbStream>& streams, bool loop_in_directory_chain = false) {
    constexpr std::uint32_t end = 0xFFFFFFFE;
    std::vector<std::string> sectors;
    std::vector<std::uint32_t> fat;
    auto allocate = [&](const std::string& data) -> std::uint32_t {
        if (data.empty()) return end;
        const auto first = static_cast<std::uint32_t>(sectors.size());
        for (std::size_t at = 0; at < data.size(); at += 512) {
            std::string sector = data.substr(at, 512);
            sector.resize(512, '\0');
            sectors.push_back(sector);
            fat.push_back(static_cast<std::uint32_t>(sectors.size()));
        }
        fat.back() = end;
        return first;
    };

    struct Entry {
        std::string name;
        std::uint8_t type;
        std::uint32_t start = end;
        std::uint32_t size = 0;
        std::uint32_t child = 0xFFFFFFFF, right = 0xFFFFFFFF;
    };
    std::vector<Entry> entries = {{"Root Entry", 5}};
    std::string mini_stream;
    std::vector<std::uint32_t> mini_fat;
    auto add_child = [&](std::size_t parent, std::size_t id) {
        if (entries[parent].child == 0xFFFFFFFF) {
            entries[parent].child = static_cast<std::uint32_t>(id);
            return;
        }
        std::size_t at = entries[parent].child;
        while (entries[at].right != 0xFFFFFFFF)
            at = entries[at].right;
        entries[at].right = static_cast<std::uint32_t>(id);
    };
    for (const auto& stream : streams) {
        std::size_t parent = 0;
        if (!stream.storage.empty()) {
            auto found =
                std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == stream.storage; });
            if (found == entries.end()) {
                entries.push_back({stream.storage, 1});
                add_child(0, entries.size() - 1);
                found = entries.end() - 1;
            }
            parent = static_cast<std::size_t>(found - entries.begin());
        }
        Entry entry{stream.name, 2};
        entry.size = static_cast<std::uint32_t>(stream.data.size());
        if (stream.data.size() < 4096) {
            entry.start = static_cast<std::uint32_t>(mini_stream.size() / 64);
            for (std::size_t at = 0; at < stream.data.size(); at += 64)
                mini_fat.push_back(static_cast<std::uint32_t>(mini_fat.size() + 1));
            if (!stream.data.empty()) mini_fat.back() = end;
            std::string padded = stream.data;
            padded.resize((padded.size() + 63) / 64 * 64, '\0');
            mini_stream += padded;
        } else {
            entry.start = allocate(stream.data);
        }
        entries.push_back(entry);
        add_child(parent, entries.size() - 1);
    }
    entries[0].size = static_cast<std::uint32_t>(mini_stream.size());
    entries[0].start = allocate(mini_stream);
    std::string mini_fat_bytes(mini_fat.size() * 4, '\0');
    for (std::size_t i = 0; i < mini_fat.size(); ++i)
        put32(mini_fat_bytes, 4 * i, mini_fat[i]);
    const std::uint32_t mini_fat_start = allocate(mini_fat_bytes);

    std::string directory(entries.size() * 128, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t base = i * 128;
        const auto& e = entries[i];
        for (std::size_t k = 0; k < e.name.size(); ++k)
            put16(directory, base + 2 * k, static_cast<unsigned char>(e.name[k]));
        put16(directory, base + 0x40, static_cast<std::uint16_t>((e.name.size() + 1) * 2));
        directory[base + 0x42] = static_cast<char>(e.type);
        put32(directory, base + 0x44, 0xFFFFFFFF);
        put32(directory, base + 0x48, e.right);
        put32(directory, base + 0x4C, e.child);
        put32(directory, base + 0x74, e.start);
        put32(directory, base + 0x78, e.size);
    }
    const std::uint32_t directory_start = allocate(directory);
    if (loop_in_directory_chain) fat.back() = directory_start;

    const auto fat_sector = static_cast<std::uint32_t>(sectors.size());
    sectors.emplace_back(512, '\0');
    fat.push_back(0xFFFFFFFD);
    EXPECT_LE(fat.size(), 128u);
    fat.resize(128, 0xFFFFFFFF);
    for (std::size_t i = 0; i < 128; ++i)
        put32(sectors[fat_sector], 4 * i, fat[i]);

    std::string header(512, '\0');
    header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, 1);
    put32(header, 0x30, directory_start);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, mini_fat.empty() ? end : mini_fat_start);
    put32(header, 0x40, mini_fat.empty() ? 0 : static_cast<std::uint32_t>((mini_fat_bytes.size() + 511) / 512));
    put32(header, 0x44, end);
    for (std::size_t i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? fat_sector : 0xFFFFFFFF);
    std::string file = header;
    for (const auto& sector : sectors)
        file += sector;
    return file;
}

std::string utf16le(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string record(std::uint32_t tag, std::string_view payload, bool long_size = false) {
    long_size = long_size || payload.size() >= 0xFFF;
    std::string bytes(long_size ? 8 : 4, '\0');
    put32(bytes, 0, tag | (1u << 10) | ((long_size ? 0xFFFu : static_cast<std::uint32_t>(payload.size())) << 20));
    if (long_size) put32(bytes, 4, static_cast<std::uint32_t>(payload.size()));
    return bytes + std::string(payload);
}

std::string deflate_raw(std::string_view data) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string file_header(std::uint32_t properties) {
    std::string header(256, '\0');
    header.replace(0, 17, "HWP Document File");
    put32(header, 36, properties);
    return header;
}

TEST(HwpSectionText, ControlCodesAndRecordBounds) {
    const std::u16string paragraph = u"a\u0009"
                                     u"1234567b\u000Ac\u0001xxxxxxxd\U0001F600\u000D";
    const std::string section = record(66, "header") + record(67, utf16le(paragraph)) +
                                record(67, utf16le(u"long"), true) + record(67, utf16le(u"odd") + "x");
    EXPECT_EQ(hwp_section_text(section), "ab\ncd\uFFFD\uFFFD\n\nlong\nodd\n");
    // A payload that would run past the end stops the walk; earlier text stays.
    const std::string truncated = record(67, utf16le(u"kept")) + record(67, utf16le(u"lost")).substr(0, 8);
    EXPECT_EQ(hwp_section_text(truncated), "kept\n");
}

class HwpText : public TempFolderTest {
  protected:
    std::optional<std::string> extract(std::string_view name, const std::string& bytes) {
        const auto path = temp.write_file(name, bytes);
        return extract_text(path.string(), base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
    }
};

TEST_F(HwpText, CompressedSectionsInNaturalOrder) {
    std::vector<CfbStream> streams = {{"", "FileHeader", file_header(1)}};
    std::string expected;
    for (int i = 11; i >= 0; --i) {
        // Section 3 holds a record with the long size form.
        std::u16string paragraph = i == 3 ? std::u16string(3000, u'x') : u"section " + std::u16string(1, u'0' + i % 10);
        streams.push_back({"BodyText", "Section" + std::to_string(i), deflate_raw(record(67, utf16le(paragraph)))});
    }
    for (int i = 0; i <= 11; ++i)
        expected += i == 3 ? std::string(3000, 'x') + "\n" : "section " + std::to_string(i % 10) + "\n";
    EXPECT_EQ(extract("doc.hwp", build_compound_file(streams)), expected);
    // A binary document under a name of the package form gives nothing.
    EXPECT_EQ(extract("doc.hwpx", build_compound_file(streams)), std::nullopt);
    // With a leading-dot name the reader extension is empty: the binary form.
    EXPECT_EQ(extract(".hwp", build_compound_file(streams)), expected);
}

TEST_F(HwpText, ProtectedDamagedAndLoopingFilesGiveNothing) {
    const std::vector<CfbStream> plain = {{"", "FileHeader", file_header(0)},
                                          {"BodyText", "Section0", record(67, utf16le(u"평문"))}};
    EXPECT_EQ(extract("plain.hwp", build_compound_file(plain)), "평문\n");
    std::vector<CfbStream> locked = plain;
    locked[0].data = file_header(2);
    EXPECT_EQ(extract("locked.hwp", build_compound_file(locked)), std::nullopt);
    EXPECT_EQ(extract("short.hwp", build_compound_file({{"", "FileHeader", "tiny"}, plain[1]})), std::nullopt);
    EXPECT_EQ(extract("nobody.hwp", build_compound_file({plain[0]})), std::nullopt);
    EXPECT_EQ(extract("loop.hwp", build_compound_file(plain, true)), std::nullopt);
    std::string truncated = build_compound_file(plain);
    truncated.resize(truncated.size() - 600);
    EXPECT_EQ(extract("cut.hwp", truncated), std::nullopt);
    // Past 64 MiB the file is not even opened as a container.
    std::string oversized = build_compound_file(plain);
    const auto huge = temp.write_file("huge.hwp", oversized);
    ASSERT_EQ(::truncate(huge.c_str(), 64 * 1024 * 1024 + 1), 0);
    EXPECT_EQ(extract_text(huge.string(), base::UniqueFd(::open(huge.c_str(), O_RDONLY | O_CLOEXEC))), std::nullopt);
}

TEST_F(HwpText, PackageFormSectionsInOrder) {
    temp.write_file("x/Contents/section10.xml", "<hs:sec><hp:t>열</hp:t></hs:sec>");
    temp.write_file("x/Contents/section2.xml", "<hs:sec><hp:t>둘</hp:t></hs:sec>");
    temp.write_file("x/Contents/header.xml", "<hh:head>no</hh:head>");
    const auto result =
        vorna::testing::run_child({"zip", "-q", "-r", "../doc.hwpx", "."}, {.working_folder = (temp / "x").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto path = temp / "doc.hwpx";
    EXPECT_EQ(extract_text(path.string(), base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))), "둘  \n열  \n");
    EXPECT_EQ(extract("zip.hwpx", "not a zip"), std::nullopt);
}

} // namespace
} // namespace vorna::content
