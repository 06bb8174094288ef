#include "content/extract/xml_text.h"

#include <charconv>
#include <cstdint>

#include "base/utf8.h"
#include "core/text/xml_tokenizer.h"

namespace vorna::content {

namespace {

using core::XmlEvent;
using core::XmlEventKind;
using core::XmlTokenizer;
using core::xml_local_name;

// Appends `piece` and counts its characters.
void append_counted(std::string& out, std::size_t& chars, std::string_view piece) {
    out += piece;
    chars += base::char_count(piece);
}

void append_character_data(const XmlEvent& event, std::string& out, std::size_t& chars) {
    if (event.kind == XmlEventKind::text) {
        if (base::is_valid_utf8(event.text)) append_counted(out, chars, event.text);
    } else if (event.kind == XmlEventKind::cdata) {
        append_counted(out, chars, base::utf8_lossy(event.text));
    } else if (event.kind == XmlEventKind::reference) {
        std::string piece;
        append_xml_reference(event.text, piece);
        append_counted(out, chars, piece);
    }
}

bool is_character_data(XmlEventKind kind) {
    return kind == XmlEventKind::text || kind == XmlEventKind::cdata || kind == XmlEventKind::reference;
}

} // namespace

void append_xml_reference(std::string_view name, std::string& out) {
    if (name.starts_with('#')) {
        std::string_view digits = name.substr(1);
        int base = 10;
        if (digits.starts_with('x')) {
            digits.remove_prefix(1);
            base = 16;
        }
        std::uint32_t value = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return;
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return;
        base::append_utf8(out, static_cast<char32_t>(value));
        return;
    }
    if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "amp")
        out += '&';
    else if (name == "apos")
        out += '\'';
    else if (name == "quot")
        out += '"';
}

std::string xml_text(std::string_view xml, std::size_t char_limit) {
    XmlTokenizer tokenizer(xml);
    std::string out;
    std::size_t chars = 0;
    while (chars < char_limit) {
        const XmlEvent event = tokenizer.next();
        if (event.kind == XmlEventKind::end || event.kind == XmlEventKind::error) break;
        if (event.kind == XmlEventKind::end_tag)
            append_counted(out, chars, " ");
        else
            append_character_data(event, out, chars);
    }
    return out;
}

std::string sheet_xml_text(std::string_view xml, std::size_t char_limit) {
    XmlTokenizer tokenizer(xml);
    std::string out;
    std::size_t chars = 0;
    bool in_text = false;
    bool in_value = false;
    bool shared = false;
    while (chars < char_limit) {
        const XmlEvent event = tokenizer.next();
        if (event.kind == XmlEventKind::end || event.kind == XmlEventKind::error) break;
        const std::string_view local = xml_local_name(event.text);
        if (event.kind == XmlEventKind::start_tag) {
            if (local == "c") {
                shared = false;
                for (const auto& attribute : event.attributes)
                    if (xml_local_name(attribute.name) == "t" && attribute.value == "s") shared = true;
            } else if (local == "t") {
                in_text = true;
            } else if (local == "v") {
                in_value = true;
            }
        } else if (event.kind == XmlEventKind::end_tag) {
            if (local == "t") {
                append_counted(out, chars, " ");
                in_text = false;
            } else if (local == "v") {
                append_counted(out, chars, " ");
                in_value = false;
            } else if (local == "c") {
                shared = false;
            }
        } else if (is_character_data(event.kind) && (in_text || (in_value && !shared))) {
            append_character_data(event, out, chars);
        }
    }
    return out;
}

} // namespace vorna::content
