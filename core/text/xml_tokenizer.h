// A pull tokenizer for XML (the parts of document packages, property
// lists). It reports tags, character data, CDATA and references as they come
// and stops at the first malformed construct, so a reader keeps what came
// before the damage.
// Entities are not expanded; attribute values are given raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorna::core {

enum class XmlEventKind {
    start_tag,
    end_tag,
    empty_tag,
    text,      // raw character data up to the next markup or reference
    cdata,     // the content of a CDATA section
    reference, // the name between '&' and ';'
    other,     // comment, processing instruction, declaration, document type
    end,       // end of input
    error,     // malformed input; every later call gives error too
};

struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

struct XmlEvent {
    XmlEventKind kind = XmlEventKind::end;
    std::string_view text; // tag name, character data, CDATA content or reference name
    std::vector<XmlAttribute> attributes;
};

class XmlTokenizer {
  public:
    explicit XmlTokenizer(std::string_view input) : in_(input) {}

    XmlEvent next();

  private:
    XmlEvent fail();
    XmlEvent markup();
    XmlEvent tag();
    XmlEvent skip_until(std::size_t from, std::string_view terminator, XmlEventKind kind);

    std::string_view in_;
    std::size_t at_ = 0;
    bool failed_ = false;
    std::vector<std::string_view> open_;
};

// The local part of a qualified name (after the last ':').
std::string_view xml_local_name(std::string_view name);

} // namespace vorna::core
