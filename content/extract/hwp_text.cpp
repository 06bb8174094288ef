#include "content/extract/hwp_text.h"

#include <cstdint>
#include <vector>

#include "base/utf8.h"
#include "content/extract/compound_file.h"
#include "content/extract/extracted_text.h"
#include "content/extract/fd_read.h"
#include "content/extract/package_text.h"
#include "content/extract/xml_text.h"
#include "content/extract/zip_package.h"
#include "core/archive/byte_fields.h"

namespace vorna::content {

namespace {

constexpr std::size_t section_read_limit = 16 * 1024 * 1024;
constexpr std::size_t section_inflate_limit = 32 * 1024 * 1024;
constexpr std::uint32_t paragraph_text_tag = 67;
constexpr std::uint32_t compressed_bit = 1;
constexpr std::uint32_t password_bit = 2;

void append_paragraph_text(std::string_view payload, std::string& out) {
    const std::size_t units = payload.size() / 2;
    std::size_t i = 0;
    while (i < units) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(payload[2 * i]) |
                                                (static_cast<unsigned char>(payload[2 * i + 1]) << 8));
        if (unit == 10 || unit == 13) {
            out += '\n';
            ++i;
        } else if ((unit >= 1 && unit <= 9) || unit == 11 || unit == 12 || (unit >= 14 && unit <= 23)) {
            i += 8; // an inline or extended control: the code, its parameters and the code again
        } else if (unit < 32) {
            ++i;
        } else {
            base::append_utf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? U'\uFFFD' : char32_t{unit});
            ++i;
        }
    }
}

std::optional<std::string> hwpx_text(int fd) {
    const auto package = ZipPackage::open(fd);
    if (!package) return std::nullopt;
    std::vector<std::string> sections;
    for (auto& name : package->list_entry_names()) {
        const std::string_view n = name;
        if (n.size() > 15 && n.starts_with("Contents/section") && n.ends_with(".xml")) sections.push_back(name);
    }
    sort_by_natural_key(sections);
    std::string text;
    for (const auto& name : sections) {
        const auto bytes = package->read_entry_capped(name);
        if (!bytes) continue;
        text += xml_text(*bytes, body_text_char_limit);
        text += '\n';
    }
    return text;
}

} // namespace

std::string hwp_section_text(std::string_view section) {
    std::string out;
    std::size_t p = 0;
    while (section.size() - p >= 4) {
        const std::uint32_t header = core::le32(bytes_of(section), p);
        std::size_t size = header >> 20;
        std::size_t payload_at = p + 4;
        if (size == 0xFFF) {
            if (section.size() - p < 8) break;
            size = core::le32(bytes_of(section), p + 4);
            payload_at = p + 8;
        }
        if (size > section.size() - payload_at) break;
        if ((header & 0x3FF) == paragraph_text_tag) {
            append_paragraph_text(section.substr(payload_at, size), out);
            out += '\n';
        }
        p = payload_at + size;
    }
    return out;
}

std::optional<std::string> hwp_binary_text(std::string bytes) {
    const auto file = CompoundFile::parse(std::move(bytes));
    if (!file) return std::nullopt;
    const auto header = file->read_stream("/FileHeader", 4096);
    if (!header || header->size() < 40) return std::nullopt;
    const std::uint32_t properties = core::le32(bytes_of(*header), 36);
    if ((properties & password_bit) != 0) return std::nullopt;
    const bool compressed = (properties & compressed_bit) != 0;

    const auto children = file->children("/BodyText");
    if (!children) return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& child : *children)
        if (child.is_stream && child.name.size() >= 7 && child.name.starts_with("Section"))
            paths.push_back("/BodyText/" + child.name);
    sort_by_natural_key(paths);

    std::string text;
    for (const auto& path : paths) {
        auto section = file->read_stream(path, section_read_limit);
        if (!section) return std::nullopt;
        if (compressed) {
            section = inflate_raw_capped(*section, section_inflate_limit);
            if (!section) return std::nullopt;
        }
        text += hwp_section_text(*section);
        if (base::char_count(text) >= body_text_char_limit) break;
    }
    return text;
}

std::optional<std::string> extract_hwp_text(std::string_view extension, base::UniqueFd fd) {
    const auto size = file_size_of(fd.get());
    if (!size || *size > document_size_limit) return std::nullopt;
    if (extension == "hwpx") return hwpx_text(fd.get());
    auto bytes = read_up_to(fd.get(), static_cast<std::size_t>(*size));
    fd.reset();
    if (!bytes) return std::nullopt;
    return hwp_binary_text(std::move(*bytes));
}

} // namespace vorna::content
