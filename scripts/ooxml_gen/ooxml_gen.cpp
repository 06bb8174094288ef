// Build-time tool: packs the blank Office Open XML documents that the New
// menu creates (a word-processing document, a workbook with one worksheet, a
// presentation with one slide) into ZIP archives with deflated members, and
// writes them as byte arrays into a C++ source.
//
//   ooxml_gen PARTS_FOLDER OUTPUT
//
// The archives are reproducible: members in a fixed order, every time stamp
// 1980-01-01 00:00.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Member {
    std::string_view name;   // inside the archive
    std::string_view source; // below the parts folder
};

struct Package {
    std::string_view function; // the generated accessor
    std::vector<Member> members;
};

const std::vector<Package> packages = {
    {"blank_word_package",
     {{"[Content_Types].xml", "docx/content_types.xml"},
      {"_rels/.rels", "docx/package.rels"},
      {"docProps/core.xml", "common/core.xml"},
      {"docProps/app.xml", "common/app.xml"},
      {"word/document.xml", "docx/document.xml"},
      {"word/_rels/document.xml.rels", "docx/document.xml.rels"},
      {"word/styles.xml", "docx/styles.xml"},
      {"word/settings.xml", "docx/settings.xml"},
      {"word/webSettings.xml", "docx/webSettings.xml"},
      {"word/fontTable.xml", "docx/fontTable.xml"},
      {"word/theme/theme1.xml", "common/theme1.xml"}}},
    {"blank_workbook_package",
     {{"[Content_Types].xml", "xlsx/content_types.xml"},
      {"_rels/.rels", "xlsx/package.rels"},
      {"docProps/app.xml", "common/app.xml"},
      {"docProps/core.xml", "common/core.xml"},
      {"xl/workbook.xml", "xlsx/workbook.xml"},
      {"xl/_rels/workbook.xml.rels", "xlsx/workbook.xml.rels"},
      {"xl/styles.xml", "xlsx/styles.xml"},
      {"xl/theme/theme1.xml", "common/theme1.xml"},
      {"xl/worksheets/sheet1.xml", "xlsx/sheet1.xml"}}},
    {"blank_presentation_package",
     {{"[Content_Types].xml", "pptx/content_types.xml"},
      {"_rels/.rels", "pptx/package.rels"},
      {"docProps/app.xml", "common/app.xml"},
      {"docProps/core.xml", "common/core.xml"},
      {"ppt/presentation.xml", "pptx/presentation.xml"},
      {"ppt/_rels/presentation.xml.rels", "pptx/presentation.xml.rels"},
      {"ppt/presProps.xml", "pptx/presProps.xml"},
      {"ppt/viewProps.xml", "pptx/viewProps.xml"},
      {"ppt/tableStyles.xml", "pptx/tableStyles.xml"},
      {"ppt/theme/theme1.xml", "common/theme1.xml"},
      {"ppt/slideMasters/slideMaster1.xml", "pptx/slideMaster1.xml"},
      {"ppt/slideMasters/_rels/slideMaster1.xml.rels", "pptx/slideMaster1.xml.rels"},
      {"ppt/slideLayouts/slideLayout1.xml", "pptx/slideLayout1.xml"},
      {"ppt/slideLayouts/_rels/slideLayout1.xml.rels", "pptx/slideLayout1.xml.rels"},
      {"ppt/slides/slide1.xml", "pptx/slide1.xml"},
      {"ppt/slides/_rels/slide1.xml.rels", "pptx/slide1.xml.rels"}}},
};

constexpr std::uint16_t dos_date_1980_01_01 = (0 << 9) | (1 << 5) | 1;

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

bool read_source(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
    return true;
}

// Raw deflate (no zlib header), as ZIP method 8 stores it.
bool deflate_raw(const std::string& input, std::string& output) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    output.resize(deflateBound(&stream, static_cast<uLong>(input.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int status = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END;
}

// The local header, name and data of every member, then the central
// directory and its end record.
bool build_archive(const std::string& parts, const Package& package, std::string& archive) {
    std::string directory;
    for (const Member& member : package.members) {
        std::string content;
        if (!read_source(parts + "/" + std::string(member.source), content)) {
            std::cerr << "ooxml_gen: cannot read " << parts << '/' << member.source << '\n';
            return false;
        }
        std::string packed;
        if (!deflate_raw(content, packed)) {
            std::cerr << "ooxml_gen: cannot compress " << member.source << '\n';
            return false;
        }
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        const auto offset = static_cast<std::uint32_t>(archive.size());

        put32(archive, 0x04034b50);
        put16(archive, 20); // version needed: deflate
        put16(archive, 0);  // flags
        put16(archive, 8);  // deflate
        put16(archive, 0);  // time 00:00
        put16(archive, dos_date_1980_01_01);
        put32(archive, crc);
        put32(archive, static_cast<std::uint32_t>(packed.size()));
        put32(archive, static_cast<std::uint32_t>(content.size()));
        put16(archive, static_cast<std::uint32_t>(member.name.size()));
        put16(archive, 0); // extra
        archive += member.name;
        archive += packed;

        put32(directory, 0x02014b50);
        put16(directory, 20); // made by: version 2.0, FAT attributes
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 8);
        put16(directory, 0);
        put16(directory, dos_date_1980_01_01);
        put32(directory, crc);
        put32(directory, static_cast<std::uint32_t>(packed.size()));
        put32(directory, static_cast<std::uint32_t>(content.size()));
        put16(directory, static_cast<std::uint32_t>(member.name.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += member.name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(package.members.size()));
    put16(archive, static_cast<std::uint32_t>(package.members.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directory_offset);
    put16(archive, 0); // comment
    return true;
}

void write_array(std::ostream& out, const Package& package, const std::string& archive) {
    out << "\nnamespace {\nconstexpr unsigned char " << package.function << "_bytes[" << archive.size() << "] = {";
    for (std::size_t i = 0; i < archive.size(); ++i) {
        if (i % 20 == 0) out << "\n   ";
        out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(archive[i])) << ',';
    }
    out << "\n};\n} // namespace\n\nstd::string_view " << package.function << "() {\n    return {reinterpret_cast<const char*>("
        << package.function << "_bytes), sizeof " << package.function << "_bytes};\n}\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ooxml_gen PARTS_FOLDER OUTPUT\n";
        return 2;
    }
    std::ostringstream source;
    source << "// Generated by scripts/ooxml_gen from scripts/ooxml_gen/parts; do not edit.\n"
              "#include \"core/newitems/blank_packages.h\"\n\nnamespace vorna::core {\n";
    for (const Package& package : packages) {
        std::string archive;
        if (!build_archive(argv[1], package, archive)) return 1;
        write_array(source, package, archive);
    }
    source << "\n} // namespace vorna::core\n";
    std::ofstream out(argv[2], std::ios::binary);
    out << source.str();
    if (!out.flush()) {
        std::cerr << "ooxml_gen: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
