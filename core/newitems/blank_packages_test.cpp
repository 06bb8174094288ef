// The built-in blank documents are read back with a small ZIP reader of the
// test's own: every member must inflate to its recorded size and CRC, and
// the package's content types and relationships must point at members that
// exist.
#include "core/newitems/blank_packages.h"

#include <zlib.h>

#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

std::uint32_t u16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
std::uint32_t u32(std::string_view bytes, std::size_t at) { return u16(bytes, at) | u16(bytes, at + 2) << 16; }

std::string inflate_raw(std::string_view packed, std::size_t size) {
    std::string out(size, '\0');
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(stream.total_out, size);
    EXPECT_EQ(stream.avail_in, 0u); // nothing after the deflate stream
    inflateEnd(&stream);
    return out;
}

// Member name to content, in archive order checked along the way.
std::map<std::string, std::string> read_zip(std::string_view zip) {
    std::map<std::string, std::string> members;
    EXPECT_GE(zip.size(), 22u);
    const std::size_t end = zip.size() - 22; // no archive comment
    EXPECT_EQ(u32(zip, end), 0x06054b50u);
    const std::size_t count = u16(zip, end + 10);
    const std::size_t directory_size = u32(zip, end + 12);
    std::size_t at = u32(zip, end + 16);
    EXPECT_EQ(at + directory_size, end);
    std::size_t expected_local = 0;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(u32(zip, at), 0x02014b50u);
        const std::uint32_t method = u16(zip, at + 10);
        const std::uint32_t crc = u32(zip, at + 16);
        const std::size_t packed_size = u32(zip, at + 20);
        const std::size_t size = u32(zip, at + 24);
        const std::size_t name_length = u16(zip, at + 28);
        const std::size_t extra = u16(zip, at + 30) + u16(zip, at + 32);
        const std::size_t local = u32(zip, at + 42);
        const std::string name(zip.substr(at + 46, name_length));
        at += 46 + name_length + extra;

        EXPECT_EQ(method, 8u) << name;
        EXPECT_EQ(local, expected_local) << name; // members packed back to back
        EXPECT_EQ(u32(zip, local), 0x04034b50u);
        EXPECT_EQ(u16(zip, local + 6) & 1, 0u) << "encrypted " << name;
        EXPECT_EQ(u32(zip, local + 14), crc);
        EXPECT_EQ(zip.substr(local + 30, u16(zip, local + 26)), name);
        const std::size_t data = local + 30 + u16(zip, local + 26) + u16(zip, local + 28);
        const std::string content = inflate_raw(zip.substr(data, packed_size), size);
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())), crc)
            << name;
        EXPECT_TRUE(members.emplace(name, content).second) << "duplicate " << name;
        expected_local = data + packed_size;
    }
    EXPECT_EQ(expected_local, u32(zip, end + 16));
    return members;
}

// Tags balance: every start tag is closed, in order.
bool well_formed(std::string_view xml) {
    if (!xml.starts_with("<?xml ")) return false;
    std::vector<std::string> open;
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
        const std::size_t close = xml.find('>', at);
        if (close == std::string_view::npos) return false;
        const std::string_view tag = xml.substr(at + 1, close - at - 1);
        if (tag.starts_with('?')) continue;
        const std::string name(tag.substr(tag.starts_with('/'), tag.find_first_of(" />", 1) - tag.starts_with('/')));
        if (tag.starts_with('/')) {
            if (open.empty() || open.back() != name) return false;
            open.pop_back();
        } else if (!tag.ends_with('/')) {
            open.push_back(name);
        }
    }
    return open.empty();
}

std::vector<std::string> attribute_values(const std::string& xml, const std::string& attribute) {
    std::vector<std::string> values;
    const std::string start = " " + attribute + "=\"";
    for (std::size_t at = xml.find(start); at != std::string::npos; at = xml.find(start, at + 1)) {
        const std::size_t from = at + start.size();
        values.push_back(xml.substr(from, xml.find('"', from) - from));
    }
    return values;
}

// A relationship target relative to the folder of the part that owns the
// relationships file ("a/_rels/b.xml.rels" belongs to "a/b.xml").
std::string resolve_target(const std::string& rels_name, const std::string& target) {
    std::string folder = rels_name.substr(0, rels_name.find("_rels/"));
    std::vector<std::string> parts;
    std::string joined = folder + target;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string resolved;
    for (const std::string& part : parts) resolved += (resolved.empty() ? "" : "/") + part;
    return resolved;
}

struct PackageCase {
    std::string_view label;
    std::string_view bytes;
    std::vector<std::string> required;
    std::pair<std::string, std::string> content_check; // member, text it holds
};

TEST(BlankPackagesTest, AreValidZipArchivesOfCompletePackages) {
    const PackageCase cases[] = {
        {"docx",
         blank_word_package(),
         {"word/document.xml", "word/_rels/document.xml.rels", "word/styles.xml", "word/settings.xml",
          "word/fontTable.xml", "word/theme/theme1.xml"},
         {"word/document.xml", "<w:body><w:p/><w:sectPr>"}},
        {"xlsx",
         blank_workbook_package(),
         {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/theme/theme1.xml",
          "xl/worksheets/sheet1.xml"},
         {"xl/worksheets/sheet1.xml", "<sheetData/>"}},
        {"pptx",
         blank_presentation_package(),
         {"ppt/presentation.xml", "ppt/_rels/presentation.xml.rels", "ppt/slideMasters/slideMaster1.xml",
          "ppt/slideLayouts/slideLayout1.xml", "ppt/slides/slide1.xml", "ppt/theme/theme1.xml"},
         {"ppt/presentation.xml", "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>"}},
    };
    for (const PackageCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto members = read_zip(c.bytes);
        for (const std::string& name : {std::string("[Content_Types].xml"), std::string("_rels/.rels"),
                                        std::string("docProps/core.xml"), std::string("docProps/app.xml")})
            EXPECT_TRUE(members.contains(name)) << name;
        for (const std::string& name : c.required) EXPECT_TRUE(members.contains(name)) << name;
        EXPECT_EQ(members.begin()->first, "[Content_Types].xml");
        EXPECT_NE(members.at(c.content_check.first).find(c.content_check.second), std::string::npos);

        std::set<std::string> typed;
        for (const std::string& part : attribute_values(members.at("[Content_Types].xml"), "PartName")) {
            EXPECT_TRUE(members.contains(part.substr(1))) << "content type of a missing part " << part;
            typed.insert(part.substr(1));
        }
        for (const auto& [name, content] : members) {
            EXPECT_TRUE(well_formed(content)) << name;
            const bool relationships = name.ends_with(".rels");
            EXPECT_TRUE(relationships || typed.contains(name) || name == "[Content_Types].xml") << "untyped " << name;
            if (!relationships) continue;
            for (const std::string& target : attribute_values(content, "Target"))
                EXPECT_TRUE(members.contains(resolve_target(name, target))) << name << " -> " << target;
        }
    }
}

} // namespace
} // namespace vorna::core
