#include "core/text/xml_tokenizer.h"

namespace vorna::core {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool ends_name(char c) {
    return is_space(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

} // namespace

std::string_view xml_local_name(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

XmlEvent XmlTokenizer::fail() {
    failed_ = true;
    return XmlEvent{XmlEventKind::error, {}, {}};
}

XmlEvent XmlTokenizer::next() {
    if (failed_) return XmlEvent{XmlEventKind::error, {}, {}};
    if (at_ >= in_.size()) return XmlEvent{XmlEventKind::end, {}, {}};
    const char c = in_[at_];
    if (c == '<') return markup();
    if (c == '&') {
        const auto semicolon = in_.find(';', at_ + 1);
        if (semicolon == std::string_view::npos || semicolon == at_ + 1) return fail();
        const std::string_view name = in_.substr(at_ + 1, semicolon - at_ - 1);
        for (char n : name)
            if (is_space(n) || n == '<' || n == '&') return fail();
        at_ = semicolon + 1;
        return XmlEvent{XmlEventKind::reference, name, {}};
    }
    const auto stop = in_.find_first_of("<&", at_);
    const std::size_t end = stop == std::string_view::npos ? in_.size() : stop;
    const std::string_view text = in_.substr(at_, end - at_);
    at_ = end;
    return XmlEvent{XmlEventKind::text, text, {}};
}

XmlEvent XmlTokenizer::skip_until(std::size_t from, std::string_view terminator, XmlEventKind kind) {
    const auto found = in_.find(terminator, from);
    if (found == std::string_view::npos) return fail();
    const std::string_view content = in_.substr(from, found - from);
    at_ = found + terminator.size();
    return XmlEvent{kind, content, {}};
}

XmlEvent XmlTokenizer::markup() {
    const std::string_view rest = in_.substr(at_);
    if (rest.starts_with("<!--")) return skip_until(at_ + 4, "-->", XmlEventKind::other);
    if (rest.starts_with("<![CDATA[")) return skip_until(at_ + 9, "]]>", XmlEventKind::cdata);
    if (rest.starts_with("<?")) return skip_until(at_ + 2, "?>", XmlEventKind::other);
    if (rest.starts_with("<!")) {
        // A document type declaration, possibly with an internal subset in brackets.
        int depth = 0;
        for (std::size_t i = at_ + 2; i < in_.size(); ++i) {
            const char c = in_[i];
            if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (c == '>' && depth <= 0) {
                at_ = i + 1;
                return XmlEvent{XmlEventKind::other, {}, {}};
            }
        }
        return fail();
    }
    return tag();
}

XmlEvent XmlTokenizer::tag() {
    std::size_t i = at_ + 1;
    const bool closing = i < in_.size() && in_[i] == '/';
    if (closing) ++i;
    const std::size_t name_start = i;
    while (i < in_.size() && !ends_name(in_[i]))
        ++i;
    const std::string_view name = in_.substr(name_start, i - name_start);
    if (name.empty()) return fail();

    if (closing) {
        while (i < in_.size() && is_space(in_[i]))
            ++i;
        if (i >= in_.size() || in_[i] != '>') return fail();
        if (open_.empty() || open_.back() != name) return fail();
        open_.pop_back();
        at_ = i + 1;
        return XmlEvent{XmlEventKind::end_tag, name, {}};
    }

    XmlEvent event{XmlEventKind::start_tag, name, {}};
    while (true) {
        const std::size_t before_space = i;
        while (i < in_.size() && is_space(in_[i]))
            ++i;
        if (i >= in_.size()) return fail();
        if (in_[i] == '>') {
            open_.push_back(name);
            at_ = i + 1;
            return event;
        }
        if (in_[i] == '/') {
            if (i + 1 >= in_.size() || in_[i + 1] != '>') return fail();
            event.kind = XmlEventKind::empty_tag;
            at_ = i + 2;
            return event;
        }
        if (i == before_space) return fail(); // attributes are separated by white space
        const std::size_t attribute_start = i;
        while (i < in_.size() && !ends_name(in_[i]))
            ++i;
        const std::string_view attribute = in_.substr(attribute_start, i - attribute_start);
        if (attribute.empty()) return fail();
        while (i < in_.size() && is_space(in_[i]))
            ++i;
        if (i >= in_.size() || in_[i] != '=') return fail();
        ++i;
        while (i < in_.size() && is_space(in_[i]))
            ++i;
        if (i >= in_.size() || (in_[i] != '"' && in_[i] != '\'')) return fail();
        const char quote = in_[i];
        const auto close = in_.find(quote, i + 1);
        if (close == std::string_view::npos) return fail();
        const std::string_view value = in_.substr(i + 1, close - i - 1);
        if (value.find('<') != std::string_view::npos) return fail();
        event.attributes.push_back({attribute, value});
        i = close + 1;
    }
}

} // namespace vorna::core
