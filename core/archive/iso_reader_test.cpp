#include "core/archive/iso_reader.h"

#include <fcntl.h>

#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/archive_tree.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Bytes = std::string;

void put_both32(Bytes& at, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        at[offset + 7 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

struct Record {
    Bytes id;
    std::uint32_t extent = 0;
    std::uint32_t length = 0;
    bool folder = false;
    Bytes time = Bytes("\x7b\x01\x02\x03\x04\x05\x00", 7); // 2023-01-02 03:04:05 UTC
    Bytes system_use;
};

Bytes record_bytes(const Record& r) {
    const std::size_t id_end = 33 + r.id.size() + (r.id.size() % 2 == 0 ? 1 : 0);
    Bytes out(id_end + r.system_use.size(), '\0');
    out[0] = static_cast<char>(out.size());
    put_both32(out, 2, r.extent);
    put_both32(out, 10, r.length);
    out.replace(18, 7, r.time);
    out[25] = r.folder ? 2 : 0;
    out[32] = static_cast<char>(r.id.size());
    out.replace(33, r.id.size(), r.id);
    out.replace(id_end, r.system_use.size(), r.system_use);
    return out;
}

Bytes folder_bytes(std::uint32_t self, const std::vector<Record>& records) {
    Bytes out = record_bytes({.id = Bytes(1, '\0'), .extent = self, .length = 2048, .folder = true}) +
                record_bytes({.id = Bytes(1, '\1'), .extent = self, .length = 2048, .folder = true});
    for (const auto& r : records) out += record_bytes(r);
    return out;
}

// An image whose root folder lies at block 18; folders holds (block, bytes).
class ImageBuilder {
public:
    ImageBuilder() : image_(19 * 2048, '\0') {}

    void descriptor(std::size_t block, std::uint8_t type, std::uint32_t root_extent, std::uint32_t root_length,
                    std::string_view escape = {}) {
        Bytes& s = image_;
        const std::size_t at = block * 2048;
        s[at] = static_cast<char>(type);
        s.replace(at + 1, 5, "CD001");
        s.replace(at + 88, escape.size(), escape);
        put_both32(s, at + 158, root_extent);
        put_both32(s, at + 166, root_length);
    }
    void block(std::size_t block, const Bytes& bytes) {
        const std::size_t at = block * 2048;
        if (image_.size() < at + std::max<std::size_t>(bytes.size(), 2048))
            image_.resize((at + bytes.size() + 2047) / 2048 * 2048 + 2048, '\0');
        image_.replace(at, bytes.size(), bytes);
    }
    // A primary descriptor and a terminator, with the root at block 18.
    static ImageBuilder simple(const std::vector<Record>& root, std::uint32_t root_length = 2048) {
        ImageBuilder b;
        b.descriptor(16, 1, 18, root_length);
        b.descriptor(17, 255, 0, 0);
        b.block(18, folder_bytes(18, root));
        return b;
    }
    const Bytes& bytes() const { return image_; }

private:
    Bytes image_;
};

FsResult<std::vector<IsoMember>> read(const Bytes& image) {
    MemorySource source(image);
    return read_iso9660(source);
}

std::vector<std::string> paths_of(const std::vector<IsoMember>& members) {
    std::vector<std::string> paths;
    for (const auto& m : members) paths.push_back(m.path);
    return paths;
}

TEST(IsoReader, NamesTimesAndOrder) {
    const Bytes nm = Bytes("NM\x07\x01\x00", 5) + "ab" + Bytes("NM\x07\x01\x00", 5) + "cd";
    auto image = ImageBuilder::simple({
        {.id = "README.TXT;1", .extent = 30, .length = 5},
        {.id = "A.B.;1", .extent = 30, .length = 1},
        {.id = ";1", .extent = 30, .length = 1},
        {.id = "LONG_NAM.TXT;1", .extent = 30, .length = 1, .system_use = nm},
        {.id = "A0", .extent = 30, .length = 1, .time = Bytes("\x65\x09\x09\x0a\x2e\x28\x24", 7)},
        {.id = "A", .extent = 19, .length = 2048, .folder = true, .time = Bytes(7, '\0')},
        {.id = "DIR.", .extent = 30, .length = 1},
    });
    image.block(19, folder_bytes(19, {{.id = "B", .extent = 30, .length = 2}}));
    const auto members = read(image.bytes());
    ASSERT_TRUE(members) << members.error().display_text();
    EXPECT_EQ(paths_of(*members), (std::vector<std::string>{"A", "A.B", "A/B", "A0", "DIR", "README.TXT", "abcd"}));
    const auto& m = *members;
    EXPECT_TRUE(m[0].is_dir);
    EXPECT_EQ(m[0].size, 0u);
    EXPECT_EQ(m[0].modified, std::nullopt); // month 0
    EXPECT_EQ(m[3].modified, 1000000000);   // 2001-09-09 10:46:40 at UTC+9
    EXPECT_EQ(m[5].size, 5u);
    EXPECT_EQ(m[5].extent, 30u);
    EXPECT_EQ(m[5].modified, 1672628645);
}

TEST(IsoReader, SharedExtentsAndDepth) {
    auto shared = ImageBuilder::simple({{.id = "X", .extent = 19, .length = 2048, .folder = true},
                                        {.id = "Y", .extent = 19, .length = 2048, .folder = true}});
    shared.block(19, folder_bytes(19, {{.id = "F", .extent = 30, .length = 1}}));
    const auto members = read(shared.bytes());
    ASSERT_TRUE(members);
    // The walk takes the folder found last first.
    EXPECT_EQ(paths_of(*members), (std::vector<std::string>{"X", "Y", "Y/F"}));

    auto deep = ImageBuilder::simple({{.id = "D", .extent = 19, .length = 2048, .folder = true}});
    for (std::uint32_t block = 19; block < 19 + 70; ++block)
        deep.block(block, folder_bytes(block, {{.id = "D", .extent = block + 1, .length = 2048, .folder = true}}));
    const auto nested = read(deep.bytes());
    ASSERT_TRUE(nested);
    ASSERT_EQ(nested->size(), 65u); // the folder at depth 65 is listed, not read
    EXPECT_EQ(std::count(nested->back().path.begin(), nested->back().path.end(), '/'), 64);
}

TEST(IsoReader, Errors) {
    auto bad_length = ImageBuilder::simple({{.id = "A", .extent = 30, .length = 1}});
    Bytes image = bad_length.bytes();
    image[18 * 2048 + 68] = 20; // the third record claims 20 bytes
    auto id_past = ImageBuilder::simple({{.id = "A", .extent = 30, .length = 1}});
    Bytes past = id_past.bytes();
    past[18 * 2048 + 68 + 32] = 30;
    const std::pair<Bytes, std::string_view> cases[] = {
        {Bytes(0x8700, '\0'), "ISO 볼륨 설명자를 읽을 수 없음"},
        {Bytes(0x20000, '\0'), "ISO 9660 이미지가 아님"},
        {image, "ISO 디렉터리 레코드가 잘못됨"},
        {past, "ISO 디렉터리 레코드가 잘못됨"},
        {ImageBuilder::simple({}, 4096).bytes().substr(0, 19 * 2048 - 10), "failed to fill whole buffer"},
    };
    for (const auto& [bytes, message] : cases) {
        const auto result = read(bytes);
        ASSERT_FALSE(result) << message;
        EXPECT_EQ(result.error().display_text(), message);
    }
}

Bytes both32(std::uint32_t value) {
    Bytes out(8, '\0');
    put_both32(out, 0, value);
    return out;
}

// A System Use entry: signature, length, version 1, then its bytes.
Bytes entry(std::string_view signature, const Bytes& payload) {
    return Bytes(signature) + static_cast<char>(4 + payload.size()) + '\1' + payload;
}
Bytes name_entry(std::string_view part, bool continues = false) {
    return entry("NM", Bytes(1, continues ? '\1' : '\0') + Bytes(part));
}
Bytes continuation(std::uint32_t block, std::uint32_t offset, std::uint32_t length) {
    return entry("CE", both32(block) + both32(offset) + both32(length));
}
Bytes mode_entry(std::uint32_t mode) { return entry("PX", both32(mode) + both32(1) + both32(0) + both32(0)); }

// The image of a tree that does not fit in the plain format: a name
// continued in an area of another block, a folder moved away from its place
// with a placeholder left there, and members that are not files.
ImageBuilder rock_ridge_image(const Bytes& continued_area) {
    auto image = ImageBuilder::simple({
        {.id = "LONG.TXT;1", .extent = 30, .length = 4,
         .system_use = name_entry("a long name that ", true) +
                       continuation(25, 100, static_cast<std::uint32_t>(continued_area.size()))},
        {.id = "G", .extent = 19, .length = 2048, .folder = true, .system_use = name_entry("g")},
        {.id = "RR_MOVED", .extent = 20, .length = 2048, .folder = true},
        {.id = "LINK.;1", .extent = 0, .length = 0, .system_use = mode_entry(0120777) + name_entry("link")},
        {.id = "FIFO.;1", .extent = 0, .length = 0, .system_use = mode_entry(0010644) + name_entry("fifo")},
        {.id = "PLAIN.;1", .extent = 30, .length = 4, .system_use = mode_entry(0100644) + name_entry("plain")},
    });
    image.block(19, folder_bytes(19, {{.id = "H", .extent = 0, .length = 0,
                                       .system_use = entry("CL", both32(21)) + name_entry("h")}}));
    image.block(20, folder_bytes(20, {{.id = "H", .extent = 21, .length = 2048, .folder = true,
                                       .system_use = entry("RE", {}) + name_entry("h")}}));
    image.block(21, folder_bytes(21, {{.id = "DEEP.TXT;1", .extent = 30, .length = 4}}));
    Bytes area_block(2048, '\0');
    area_block.replace(100, continued_area.size(), continued_area);
    image.block(25, area_block);
    image.block(30, "data");
    return image;
}

TEST(IsoReader, RockRidgeContinuationsRelocatedFoldersAndKinds) {
    const auto members = read(rock_ridge_image(name_entry("goes on in another block.txt")).bytes());
    ASSERT_TRUE(members) << members.error().display_text();
    using Kinds = std::vector<std::tuple<std::string, bool, bool>>; // path, folder, file
    Kinds kinds;
    for (const auto& m : *members) kinds.emplace_back(m.path, m.is_dir, m.is_file);
    // The moved folder is read where its placeholder stands; the folder it
    // was kept in holds nothing else and is left out.
    EXPECT_EQ(kinds, (Kinds{{"a long name that goes on in another block.txt", false, true},
                            {"fifo", false, false},
                            {"g", true, false},
                            {"g/h", true, false},
                            {"g/h/DEEP.TXT", false, true},
                            {"link", false, false},
                            {"plain", false, true}}));
    EXPECT_EQ((*members)[3].extent, 21u);

    // A continuation that ends the chain by pointing back at itself, lies
    // past the image's end or past its block is damage, not a loop or a read
    // outside the image.
    const Bytes again = name_entry("again ", true);
    const Bytes loop = again + continuation(25, 100, static_cast<std::uint32_t>(again.size() + 28));
    const Bytes cases[] = {loop, name_entry("x", true) + continuation(4000, 0, 10),
                           name_entry("x", true) + continuation(25, 2040, 20)};
    for (const Bytes& area : cases) {
        const auto damaged = read(rock_ridge_image(area).bytes());
        ASSERT_FALSE(damaged);
        EXPECT_EQ(damaged.error().display_text(), "ISO 디렉터리 레코드가 잘못됨");
    }
}

TEST(IsoReader, MemberCap) {
    for (const std::size_t count : {std::size_t{199998}, std::size_t{199999}}) {
        // "." and ".." are not members; the folder F is one, its records the rest.
        Bytes records;
        for (std::size_t i = 0; i < count; ++i) records += record_bytes({.id = "A", .extent = 30, .length = 1});
        auto image = ImageBuilder::simple({{.id = "F", .extent = 19, .length = 0, .folder = true},
                                           {.id = "G", .extent = 20, .length = static_cast<std::uint32_t>(records.size()),
                                            .folder = true}});
        image.block(20, records);
        const auto result = read(image.bytes());
        if (count + 2 <= 200000) {
            ASSERT_TRUE(result) << result.error().display_text();
            EXPECT_EQ(result->size(), 200000u);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().display_text(), "항목이 너무 많음");
        }
    }
}

class IsoToolFixtures : public vorna::testing::TempFolderTest {
protected:
    std::vector<IsoMember> make_and_read(const std::vector<std::string>& options, Bytes* image = nullptr) {
        temp.write_file("tree/Mixed Case long name.txt", "content");
        temp.write_file("tree/sub/inner.txt", "inner");
        std::vector<std::string> argv = {"xorriso", "-as", "mkisofs", "-quiet"};
        argv.insert(argv.end(), options.begin(), options.end());
        const std::string out = (temp / "image.iso").string();
        argv.insert(argv.end(), {"-o", out, (temp / "tree").string()});
        const auto result = vorna::testing::run_child(argv, {.time_limit = std::chrono::seconds(30), .input = {},
                                                             .extra_environment = {}, .working_folder = {}});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        Bytes bytes = vorna::testing::read_file(out);
        if (image) *image = bytes;
        auto members = read(bytes);
        EXPECT_TRUE(members) << members.error().display_text();
        return members.value_or(std::vector<IsoMember>{});
    }
};

TEST_F(IsoToolFixtures, PlainJolietAndRockRidge) {
    // The tool writes Rock Ridge names into the primary tree even unasked.
    const std::vector<std::string> names = {"Mixed Case long name.txt", "sub", "sub/inner.txt"};
    EXPECT_EQ(paths_of(make_and_read({})), names);
    EXPECT_EQ(paths_of(make_and_read({"-R"})), names);

    // Without Rock Ridge the Joliet tree has the names; without the Joliet
    // escape either, the primary tree's own short names are all there is.
    Bytes image;
    const auto joliet = make_and_read({"--norock", "-J"}, &image);
    EXPECT_EQ(paths_of(joliet), names);
    EXPECT_EQ(image.substr(joliet[0].extent * iso_block_size, joliet[0].size), "content");
    ASSERT_EQ(static_cast<std::uint8_t>(image[0x8800]), 2);
    image[0x8800 + 90] = 0x46;
    const auto primary = read(image);
    ASSERT_TRUE(primary);
    EXPECT_EQ(paths_of(*primary), (std::vector<std::string>{"MIXED_CA.TXT", "SUB", "SUB/INNER.TXT"}));

    // With both, the names come from Rock Ridge: the primary tree is read,
    // as it is once the Joliet escape is gone, not the Joliet tree, whose
    // folder records lie elsewhere.
    const auto both = make_and_read({"-J"}, &image);
    EXPECT_EQ(paths_of(both), names);
    image[0x8800 + 90] = 0x46;
    const auto primary_only = read(image);
    ASSERT_TRUE(primary_only);
    EXPECT_EQ(paths_of(*primary_only), names);
    EXPECT_EQ(both[1].extent, (*primary_only)[1].extent);
}

// The trees that need Rock Ridge, as the writers make them: every long name
// whole, the folders a writer moved back in their place and the folder it
// moved them into gone, the link and the FIFO listed as members that are not
// files; the same paths bsdtar lists, where it reads the image.
TEST_F(IsoToolFixtures, RockRidgeTreesListAsBsdtarListsThem) {
    archive_test::write_rock_ridge_tree(temp);
    using Kinds = std::map<std::string, std::pair<bool, bool>>; // folder, file
    Kinds expected = {{"link", {false, false}}, {"fifo", {false, false}}};
    for (const auto& [path, content] : archive_test::rock_ridge_tree_files())
        expected[path] = {content == "/", content != "/"};
    for (const auto& writer : archive_test::rock_ridge_image_writers()) {
        archive_test::run_in_tree(temp, writer.argv);
        const auto members = read(vorna::testing::read_file(temp / writer.name));
        if (!members) {
            ADD_FAILURE() << writer.name << ": " << members.error().display_text();
            continue;
        }
        Kinds kinds;
        for (const auto& m : *members) kinds[m.path] = {m.is_dir, m.is_file};
        EXPECT_EQ(kinds, expected) << writer.name;
        if (writer.name == "rr-moved-to-root.iso") continue;
        const auto listed = vorna::testing::run_child({"bsdtar", "-tf", (temp / writer.name).string()});
        ASSERT_EQ(listed.exit_code, 0) << writer.name << ": " << listed.err;
        std::set<std::string> bsdtar_paths;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.ends_with('/')) line.pop_back();
            if (line != ".") bsdtar_paths.insert(line);
        }
        std::set<std::string> paths;
        for (const auto& [path, kind] : kinds) paths.insert(path);
        EXPECT_EQ(paths, bsdtar_paths) << writer.name;
    }
}

// A Joliet name may hold a surrogate without its pair (Windows allows one in
// a name): it is kept as the three bytes of its value, so two names that
// differ only there stay two (bsdtar gives such a member no name at all).
TEST_F(IsoToolFixtures, JolietNamesKeepUnpairedSurrogates) {
    temp.write_file("tree/aQb.txt", "high");
    temp.write_file("tree/aRb.txt", "low");
    Bytes image;
    make_and_read({"--norock", "-J"}, &image);
    const std::pair<std::u16string_view, char16_t> edits[] = {{u"aQb", 0xD800}, {u"aRb", 0xDC01}};
    for (const auto& [name, unit] : edits) {
        Bytes utf16;
        for (char16_t c : name) utf16 += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        const std::size_t at = image.find(utf16);
        ASSERT_NE(at, Bytes::npos);
        image[at + 2] = static_cast<char>(unit >> 8);
        image[at + 3] = static_cast<char>(unit & 0xFF);
    }
    const auto members = read(image);
    ASSERT_TRUE(members) << members.error().display_text();
    std::map<std::string, std::string> contents;
    for (const IsoMember& m : *members)
        if (m.path.starts_with('a')) contents[m.path] = image.substr(m.extent * iso_block_size, m.size);
    EXPECT_EQ(contents, (std::map<std::string, std::string>{{"a\xED\xA0\x80" "b.txt", "high"},
                                                            {"a\xED\xB0\x81" "b.txt", "low"}}));
}

} // namespace
} // namespace vorna::core
