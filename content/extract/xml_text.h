// Character data of the XML parts of documents. Every element end gives one
// space; text is otherwise kept as written. Malformed XML ends the text at
// the damage, keeping what came before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorna::content {

// Appends what the entity or character reference `name` (between '&' and
// ';') stands for: a character number that is a Unicode scalar value, or one
// of the five predefined entities. Anything else appends nothing.
void append_xml_reference(std::string_view name, std::string& out);

// Stops at the first event after which `char_limit` characters are collected.
std::string xml_text(std::string_view xml, std::size_t char_limit);

// The text of a worksheet part: inline strings and cell values, but not the
// indexes of shared-string cells.
std::string sheet_xml_text(std::string_view xml, std::size_t char_limit);

} // namespace vorna::content
