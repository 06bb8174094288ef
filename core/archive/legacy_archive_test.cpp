#include "core/archive/legacy_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/archive/member_data.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

std::string ar_header(std::string_view name, std::string_view time, std::string_view mode, std::string_view size) {
    return fmt::format("{:<16}{:<12}{:<6}{:<6}{:<8}{:<10}`\n", name, time, "0", "0", mode, size);
}

std::string ar_member(std::string_view name, std::string_view data, std::string_view time = "0",
                      std::string_view mode = "100644") {
    std::string member = ar_header(name, time, mode, std::to_string(data.size()));
    member += data;
    if (data.size() % 2) member += '\n';
    return member;
}

struct NewcFields {
    std::uint32_t inode = 1;
    std::uint32_t mode = 0100644;
    std::uint32_t links = 1;
    std::uint32_t modified = 1700000000;
    std::uint32_t minor = 0;
};

std::string pad4(std::string bytes) {
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    return bytes;
}

std::string newc_entry(std::string_view name, std::string_view data, NewcFields f = {}) {
    std::string entry = fmt::format("070701{:08X}{:08X}{:08X}{:08X}{:08X}{:08X}{:08X}{:08X}{:08X}{:08X}{:08X}{:08X}{:08X}",
                                    f.inode, f.mode, 0, 0, f.links, f.modified, data.size(), 0, f.minor, 0, 0,
                                    name.size() + 1, 0);
    entry += name;
    entry += '\0';
    return pad4(pad4(std::move(entry)) + std::string(data));
}

std::string newc_archive(std::string body) { return body + newc_entry("TRAILER!!!", "", {.mode = 0, .modified = 0}); }

FsResult<std::vector<LegacyMember>> read_bytes(ArchiveFormat format, std::string_view bytes) {
    MemorySource source(bytes);
    return read_legacy_archive(format, source);
}

std::vector<std::string> paths_of(const std::vector<LegacyMember>& members) {
    std::vector<std::string> paths;
    for (const auto& member : members) paths.push_back(member.path);
    return paths;
}

struct ErrorCase {
    std::string what;
    ArchiveFormat format;
    std::string bytes;
    std::string_view message;
    ErrorKind kind;
};

void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        const auto result = read_bytes(c.format, c.bytes);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().display_text(), c.message) << c.what;
        EXPECT_EQ(result.error().kind, c.kind) << c.what;
    }
}

TEST(ArReader, NamesTimesAndModes) {
    const std::string bytes = "!<arch>\n" + ar_member("hello.o/", "abc", "1234") + ar_member("b", "xy", "") +
                              ar_member("c", "", "abc") + ar_member("link", "t", "5", "120777") +
                              ar_member("__.SYMDEF SORTED", "zz") + ar_member("/", "sym");
    const auto members = read_bytes(ArchiveFormat::Ar, bytes);
    ASSERT_TRUE(members) << members.error().display_text();
    ASSERT_EQ(paths_of(*members), (std::vector<std::string>{"hello.o", "b", "c", "link"}));
    const auto& m = *members;
    EXPECT_EQ(m[0].modified, 1234);
    EXPECT_EQ(m[0].data_offset, 68u);
    EXPECT_EQ(m[0].size, 3u);
    EXPECT_EQ(m[1].data_offset, 68u + 4 + 60); // after one padding byte
    EXPECT_EQ(m[1].modified, 0);               // a blank time is 0
    EXPECT_EQ(m[2].modified, std::nullopt);
    EXPECT_TRUE(m[0].is_file);
    EXPECT_FALSE(m[3].is_file);
    EXPECT_FALSE(m[3].is_dir);
    EXPECT_TRUE(read_bytes(ArchiveFormat::Ar, "!<arch>\n")->empty());
}

TEST(ArReader, LongNames) {
    const std::string bsd_name = "a-twenty-byte-name.o";
    const std::string bsd = "!<arch>\n" + ar_member("#1/20", bsd_name + std::string(80, 'd'));
    const auto members = read_bytes(ArchiveFormat::Ar, bsd);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 1u);
    EXPECT_EQ((*members)[0].path, bsd_name);
    EXPECT_EQ((*members)[0].data_offset, 88u);
    EXPECT_EQ((*members)[0].size, 80u);

    const std::string gnu = "!<arch>\n" + ar_member("//", "first-long-name.o/\nsecond.o/\n") + ar_member("/0", "1") +
                            ar_member("/19", "22");
    const auto named = read_bytes(ArchiveFormat::Ar, gnu);
    ASSERT_TRUE(named);
    EXPECT_EQ(paths_of(*named), (std::vector<std::string>{"first-long-name.o", "second.o"}));

    // Before any table, /0 names nothing and is skipped.
    EXPECT_TRUE(read_bytes(ArchiveFormat::Ar, "!<arch>\n" + ar_member("/0", "x"))->empty());
}

TEST(ArReader, Errors) {
    const std::string head = "!<arch>\n";
    std::string bad_end = head + ar_member("a", "x");
    bad_end[8 + 58] = '!';
    std::string cut_data = head + ar_member("a", "xyz");
    cut_data.resize(cut_data.size() - 2);
    expect_errors({
        {"other format", ArchiveFormat::Zip, head, "지원하지 않는 형식", ErrorKind::InvalidData},
        {"magic", ArchiveFormat::Ar, "!<arcX>\n" + std::string(60, ' '), "ar 형식이 아님", ErrorKind::InvalidData},
        {"9 bytes", ArchiveFormat::Ar, head + " ", "ar 항목 머리가 잘려 있음", ErrorKind::UnexpectedEof},
        {"header end", ArchiveFormat::Ar, bad_end, "ar 항목 머리가 올바르지 않음", ErrorKind::InvalidData},
        {"size", ArchiveFormat::Ar, head + ar_header("a", "0", "0", "1x"), "ar 크기가 올바르지 않음",
         ErrorKind::InvalidData},
        {"size past the end", ArchiveFormat::Ar, head + ar_header("a", "0", "0", "+99999999"), "ar 항목 내용이 잘려 있음",
         ErrorKind::UnexpectedEof},
        {"data cut", ArchiveFormat::Ar, cut_data, "ar 항목 내용이 잘려 있음", ErrorKind::UnexpectedEof},
        {"next header cut", ArchiveFormat::Ar, head + ar_member("a", "xy") + "!<", "ar 항목 머리가 잘려 있음",
         ErrorKind::UnexpectedEof},
        {"bsd length", ArchiveFormat::Ar, head + ar_member("#1/5000", std::string(6000, 'x')),
         "ar 이름 길이가 올바르지 않음", ErrorKind::InvalidData},
        {"bsd past size", ArchiveFormat::Ar, head + ar_member("#1/3", "xy"), "ar 이름 길이가 올바르지 않음",
         ErrorKind::InvalidData},
        {"gnu offset", ArchiveFormat::Ar, head + ar_member("/5", "x"), "ar 이름 위치가 올바르지 않음",
         ErrorKind::InvalidData},
        {"gnu offset far out", ArchiveFormat::Ar, head + ar_member("/99999999999999", "x"),
         "ar 이름 위치가 올바르지 않음", ErrorKind::InvalidData},
        {"eight bytes of ten", ArchiveFormat::Ar, "!<ar", "failed to fill whole buffer", ErrorKind::UnexpectedEof},
    });
}

TEST(CpioReader, NewcMembersFoldersAndLinks) {
    const std::string bytes = newc_archive(
        newc_entry("./", "", {.mode = 040755}) + newc_entry("./a", "", {.inode = 2, .mode = 040755}) +
        newc_entry("./a/b", "hello", {.inode = 3}) + newc_entry("././c", "", {.inode = 4, .mode = 0120777}) +
        newc_entry("l1", "", {.inode = 9, .links = 3}) + newc_entry("l2", "", {.inode = 9, .links = 3}) +
        newc_entry("l3", "linked", {.inode = 9, .links = 3}) + newc_entry("other", "", {.inode = 9, .links = 3, .minor = 1}));
    const auto members = read_bytes(ArchiveFormat::Cpio, bytes);
    ASSERT_TRUE(members) << members.error().display_text();
    const auto& m = *members;
    ASSERT_EQ(paths_of(m), (std::vector<std::string>{"a", "a/b", "c", "l1", "l2", "l3", "other"}));
    EXPECT_TRUE(m[0].is_dir);
    EXPECT_EQ(m[0].size, 0u);
    EXPECT_TRUE(m[1].is_file);
    EXPECT_EQ(m[1].modified, 1700000000);
    EXPECT_EQ(bytes.substr(m[1].data_offset, m[1].data_length), "hello");
    EXPECT_FALSE(m[2].is_file || m[2].is_dir);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(m[i].data_offset, m[5].data_offset);
        EXPECT_EQ(m[i].size, 6u);
    }
    EXPECT_EQ(m[6].data_length, 0u); // another device: not the same file
}

TEST(CpioReader, OldBinaryReadsTheSameInEitherByteOrder) {
    auto binary = [](bool big) {
        std::string out;
        auto word = [&](std::uint32_t v) {
            out += static_cast<char>(big ? v >> 8 : v & 0xFF);
            out += static_cast<char>(big ? v & 0xFF : v >> 8);
        };
        auto entry = [&](std::string_view name, std::string_view data, std::uint32_t mode) {
            const std::uint32_t time = 1700000000;
            for (std::uint32_t v : {0x71C7u, 7u, 42u, mode, 0u, 0u, 1u, 0u, time >> 16, time & 0xFFFF,
                                    static_cast<std::uint32_t>(name.size() + 1), 0u,
                                    static_cast<std::uint32_t>(data.size())})
                word(v);
            out += name;
            out += '\0';
            if (out.size() % 2) out += '\0';
            out += data;
            if (out.size() % 2) out += '\0';
        };
        entry("file", "odd", 0100644);
        entry("TRAILER!!!", "", 0);
        return out;
    };
    const auto little = read_bytes(ArchiveFormat::Cpio, binary(false));
    const auto big = read_bytes(ArchiveFormat::Cpio, binary(true));
    ASSERT_TRUE(little) << little.error().display_text();
    ASSERT_TRUE(big);
    EXPECT_EQ(*little, *big);
    ASSERT_EQ(little->size(), 1u);
    EXPECT_EQ((*little)[0].modified, 1700000000);
    EXPECT_EQ((*little)[0].size, 3u);
    EXPECT_EQ((*little)[0].data_offset, 26u + 6);
}

TEST(CpioReader, Errors) {
    std::string blank = newc_archive(newc_entry("a", "x"));
    blank[10] = ' ';
    std::string zero_name = newc_entry("a", "x");
    zero_name.replace(94, 8, "00000000");
    std::string huge_name = newc_entry("a", "x");
    huge_name.replace(94, 8, "00001001");
    std::string huge_size = newc_entry("a", "");
    huge_size.replace(54, 8, "FFFFFFFF");
    const std::string no_trailer = newc_entry("a", "x");
    expect_errors({
        {"short", ArchiveFormat::Cpio, "07070", "cpio에 끝 표시가 없음", ErrorKind::InvalidData},
        {"magic", ArchiveFormat::Cpio, "070703" + std::string(200, '0'), "cpio 형식이 아님", ErrorKind::InvalidData},
        {"blank in a field", ArchiveFormat::Cpio, blank, "cpio 헤더가 올바르지 않음", ErrorKind::InvalidData},
        {"name size 0", ArchiveFormat::Cpio, zero_name, "cpio 이름 크기가 올바르지 않음", ErrorKind::InvalidData},
        {"name size 4097", ArchiveFormat::Cpio, huge_name, "cpio 이름 크기가 올바르지 않음", ErrorKind::InvalidData},
        {"name cut", ArchiveFormat::Cpio, no_trailer.substr(0, 111), "cpio 항목이 잘려 있음", ErrorKind::UnexpectedEof},
        {"data cut", ArchiveFormat::Cpio, huge_size, "cpio 항목 내용이 잘려 있음", ErrorKind::UnexpectedEof},
        {"no trailer", ArchiveFormat::Cpio, no_trailer, "cpio에 끝 표시가 없음", ErrorKind::InvalidData},
        {"odc octal", ArchiveFormat::Cpio, "070707" + std::string(70, '9'), "cpio 헤더가 올바르지 않음",
         ErrorKind::InvalidData},
        {"header cut", ArchiveFormat::Cpio, "070701000", "failed to fill whole buffer", ErrorKind::UnexpectedEof},
    });
    EXPECT_FALSE(parse_cpio_hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("-0000001"), 8)));
    EXPECT_EQ(parse_cpio_hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("+000abCd"), 8)),
              0xabcdu);
}

// Archives written by the system's own tools, read back whole.
class LegacyToolFixtures : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        temp.write_file("tree/short.txt", "short");
        temp.write_file("tree/a-rather-long-member-name.txt", "long name\n");
        temp.write_file("tree/sub/odd", "odd");
    }

    void run(const std::vector<std::string>& argv, const std::string& input = {}) {
        const auto result = vorna::testing::run_child(
            argv, {.time_limit = std::chrono::seconds(20), .input = input, .extra_environment = {},
                   .working_folder = (temp / "tree").string()});
        ASSERT_EQ(result.exit_code, 0) << argv[0] << ": " << result.err;
    }

    std::vector<LegacyMember> list(const std::string& name, ArchiveFormat format) {
        const base::UniqueFd fd(::open((temp / name).c_str(), O_RDONLY | O_CLOEXEC));
        FileSource source(fd.get());
        auto members = read_legacy_archive(format, source);
        EXPECT_TRUE(members) << members.error().display_text();
        return members.value_or(std::vector<LegacyMember>{});
    }

    std::string data_of(const std::string& name, const LegacyMember& member) {
        const std::string whole = vorna::testing::read_file(temp / name);
        return whole.substr(member.data_offset, member.data_length);
    }
};

TEST_F(LegacyToolFixtures, ArNameTableAbove64MiB) {
    // A sparse file: the table's size is real without writing 64 MiB.
    const auto path = temp / "big.a";
    const std::string head = "!<arch>\n" + ar_header("//", "", "", "67108865");
    temp.write_file("big.a", head);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(head.size() + 67108866)), 0);
    const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    FileSource source(fd.get());
    const auto result = read_legacy_archive(ArchiveFormat::Ar, source);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display_text(), "ar 이름 표가 너무 큼");
}

TEST_F(LegacyToolFixtures, ArWithGnuLongNames) {
    run({"ar", "rc", (temp / "t.a").string(), "short.txt", "a-rather-long-member-name.txt", "sub/odd"});
    const auto members = list("t.a", ArchiveFormat::Ar);
    ASSERT_EQ(paths_of(members), (std::vector<std::string>{"short.txt", "a-rather-long-member-name.txt", "odd"}));
    EXPECT_EQ(data_of("t.a", members[1]), "long name\n");
    EXPECT_EQ(data_of("t.a", members[2]), "odd");
}

TEST_F(LegacyToolFixtures, CpioOfEveryAsciiVariant) {
    for (std::string_view variant : {"newc", "odc", "crc", "bin"}) {
        const std::string name = fmt::format("t-{}.cpio", variant);
        run({"cpio", "--quiet", "-o", "-H", std::string(variant), "-F", (temp / name).string()},
            "short.txt\nsub\nsub/odd\n");
        const auto members = list(name, ArchiveFormat::Cpio);
        ASSERT_EQ(paths_of(members), (std::vector<std::string>{"short.txt", "sub", "sub/odd"})) << variant;
        EXPECT_TRUE(members[1].is_dir);
        EXPECT_EQ(data_of(name, members[0]), "short") << variant;
        EXPECT_EQ(data_of(name, members[2]), "odd") << variant;
    }
}

} // namespace
} // namespace vorna::core

namespace vorna::core {
namespace {

class FileSourceReads : public vorna::testing::TempFolderTest {};

// Small reads come from a read-ahead window: reads that start, end or straddle its
// edges and the end of the file give exactly the file's bytes, as a large read does.
TEST_F(FileSourceReads, SmallAndLargeReadsGiveTheFilesBytes) {
    std::string bytes(200'003, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    temp.write_file("data", bytes);
    const base::UniqueFd fd(::open((temp / "data").c_str(), O_RDONLY | O_CLOEXEC));
    FileSource source(fd.get());
    struct Read {
        std::uint64_t offset;
        std::size_t size;
    };
    const Read reads[] = {{0, 110},        {65'530, 12},     {65'536, 1},       {10, 65'536},
                          {131'000, 2'000}, {199'990, 100},  {200'003, 5},      {250'000, 8},
                          {5, 3},          {131'071, 70'000}, {65'535, 65'537}, {199'000, 4'000}};
    for (const Read& r : reads) {
        std::vector<std::uint8_t> got(r.size);
        auto n = source.read_at(r.offset, got);
        ASSERT_TRUE(n) << r.offset;
        const std::size_t want = r.offset >= bytes.size() ? 0 : std::min(r.size, bytes.size() - r.offset);
        ASSERT_EQ(*n, want) << r.offset << "+" << r.size;
        EXPECT_EQ(std::string(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want)),
                  bytes.substr(std::min<std::size_t>(r.offset, bytes.size()), want))
            << r.offset << "+" << r.size;
    }
}

} // namespace
} // namespace vorna::core
