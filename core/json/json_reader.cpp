#include "core/json/json_reader.h"

#include <charconv>
#include <cmath>

#include "base/hex_digits.h"
#include "base/utf8.h"

namespace vorna::core::json {
namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<JsonValue, JsonError> parse_document() {
        JsonValue value;
        if (!parse_value(value, 0)) return std::unexpected(std::move(error_));
        skip_space();
        if (at_ < text_.size()) {
            fail("trailing characters");
            return std::unexpected(std::move(error_));
        }
        return value;
    }

private:
    bool fail(std::string_view message) { return fail_at(message, at_); }
    bool fail_at(std::string_view message, std::size_t offset) {
        error_ = JsonError{.message = std::string(message), .offset = offset};
        return false;
    }

    bool at_end() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }

    void skip_space() {
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++at_;
        }
    }

    bool parse_value(JsonValue& out, int depth) {
        skip_space();
        if (at_end()) return fail("EOF while parsing a value");
        std::size_t start = at_;
        char c = peek();
        bool ok = false;
        switch (c) {
        case 'n': ok = parse_literal("null") && (out = JsonValue(), true); break;
        case 't': ok = parse_literal("true") && (out = JsonValue(true), true); break;
        case 'f': ok = parse_literal("false") && (out = JsonValue(false), true); break;
        case '"': {
            std::string text;
            ok = parse_string(text);
            if (ok) out = JsonValue(std::move(text));
            break;
        }
        case '[': ok = parse_array(out, depth + 1); break;
        case '{': ok = parse_object(out, depth + 1); break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                ok = parse_number(out);
            } else {
                return fail("expected value");
            }
        }
        if (ok) out.set_source_offset(start);
        return ok;
    }

    bool parse_literal(std::string_view word) {
        for (char expected : word) {
            if (at_end()) return fail("EOF while parsing a value");
            if (peek() != expected) return fail("expected ident");
            ++at_;
        }
        return true;
    }

    bool parse_number(JsonValue& out) {
        std::size_t start = at_;
        bool negative = peek() == '-';
        if (negative) ++at_;
        if (at_end()) return fail("EOF while parsing a value");
        if (peek() == '0') {
            ++at_;
            if (!at_end() && peek() >= '0' && peek() <= '9') return fail("invalid number");
        } else if (peek() >= '1' && peek() <= '9') {
            while (!at_end() && peek() >= '0' && peek() <= '9') ++at_;
        } else {
            return fail("invalid number");
        }
        std::size_t integer_end = at_;
        bool fractional = false;
        if (!at_end() && peek() == '.') {
            fractional = true;
            ++at_;
            if (at_end()) return fail("EOF while parsing a value");
            if (!(peek() >= '0' && peek() <= '9')) return fail("invalid number");
            while (!at_end() && peek() >= '0' && peek() <= '9') ++at_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            fractional = true;
            ++at_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++at_;
            if (at_end()) return fail("EOF while parsing a value");
            if (!(peek() >= '0' && peek() <= '9')) return fail("invalid number");
            while (!at_end() && peek() >= '0' && peek() <= '9') ++at_;
        }
        std::string_view literal = text_.substr(start, at_ - start);
        if (!fractional) {
            std::string_view digits = text_.substr(start + (negative ? 1 : 0), integer_end - start - (negative ? 1 : 0));
            std::uint64_t magnitude = 0;
            auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
            if (result.ec == std::errc()) {
                if (!negative) {
                    out = JsonValue(magnitude);
                    return true;
                }
                constexpr std::uint64_t limit = std::uint64_t{1} << 63;
                if (magnitude <= limit) {
                    out = JsonValue(magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                                       : -static_cast<std::int64_t>(magnitude));
                    return true;
                }
            }
            // Integers beyond 64 bits are kept as floats.
        }
        double value = 0;
        auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            if (overflows(literal)) return fail_at("number out of range", at_ - 1);
            value = negative ? -0.0 : 0.0; // too small to represent: it is zero
        } else if (result.ec != std::errc()) {
            return fail("invalid number");
        }
        out = JsonValue(value);
        return true;
    }

    // Whether a number literal that does not fit a double is too large (rather than too small).
    static bool overflows(std::string_view literal) {
        long exponent = 0;
        auto e_at = literal.find_first_of("eE");
        if (e_at != std::string_view::npos) {
            std::string_view digits = literal.substr(e_at + 1);
            if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
            auto result = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
            if (result.ec != std::errc()) return digits[0] != '-';
            literal = literal.substr(0, e_at);
        }
        if (!literal.empty() && literal[0] == '-') literal.remove_prefix(1);
        // Position of the first significant digit relative to the decimal point.
        auto point = literal.find('.');
        std::string_view whole = literal.substr(0, point);
        // Compared without adding, so an exponent at the edge of `long` cannot overflow.
        if (whole != "0") return exponent > -static_cast<long>(whole.size());
        std::string_view fraction = point == std::string_view::npos ? "" : literal.substr(point + 1);
        auto first = fraction.find_first_not_of('0');
        if (first == std::string_view::npos) return false;
        return exponent > static_cast<long>(first);
    }

    bool parse_hex4(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fail("EOF while parsing a string");
            char c = peek();
            const int digit = base::hex_digit_value(c);
            if (digit < 0) return fail("invalid escape");
            value = value * 16 + static_cast<std::uint32_t>(digit);
            ++at_;
        }
        return true;
    }

    bool parse_string(std::string& out) {
        ++at_; // the opening quotation mark
        while (true) {
            // Copy the plain run in one go.
            std::size_t run = at_;
            while (at_ < text_.size()) {
                auto byte = static_cast<unsigned char>(text_[at_]);
                if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) break;
                ++at_;
            }
            out.append(text_, run, at_ - run);
            if (at_end()) return fail("EOF while parsing a string");
            auto byte = static_cast<unsigned char>(peek());
            if (byte == '"') {
                ++at_;
                return true;
            }
            if (byte < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
            if (byte >= 0x80) {
                char32_t code = 0;
                std::size_t length = base::decode_utf8(text_, at_, code);
                if (length == 0) return fail("invalid unicode code point");
                out.append(text_, at_, length);
                at_ += length;
                continue;
            }
            ++at_; // the backslash
            if (at_end()) return fail("EOF while parsing a string");
            char escape = peek();
            ++at_;
            switch (escape) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code = 0;
                if (!parse_hex4(code)) return false;
                if (code >= 0xDC00 && code <= 0xDFFF) return fail_at("lone trailing surrogate in hex escape", at_ - 1);
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') {
                        return fail("unexpected end of hex escape");
                    }
                    at_ += 2;
                    std::uint32_t low = 0;
                    if (!parse_hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return fail_at("lone leading surrogate in hex escape", at_ - 1);
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                base::append_utf8(out, code);
                break;
            }
            default: return fail_at("invalid escape", at_ - 1);
            }
        }
    }

    bool parse_array(JsonValue& out, int depth) {
        if (depth > max_nesting) return fail("recursion limit exceeded");
        ++at_;
        JsonArray items;
        skip_space();
        if (at_end()) return fail("EOF while parsing a list");
        if (peek() == ']') {
            ++at_;
            out = JsonValue(std::move(items));
            return true;
        }
        while (true) {
            items.emplace_back();
            if (!parse_value(items.back(), depth)) return false;
            skip_space();
            if (at_end()) return fail("EOF while parsing a list");
            char c = peek();
            ++at_;
            if (c == ']') break;
            if (c != ',') return fail_at("expected `,` or `]`", at_ - 1);
            skip_space();
            if (!at_end() && peek() == ']') return fail("trailing comma");
        }
        out = JsonValue(std::move(items));
        return true;
    }

    bool parse_object(JsonValue& out, int depth) {
        if (depth > max_nesting) return fail("recursion limit exceeded");
        ++at_;
        JsonObject members;
        skip_space();
        if (at_end()) return fail("EOF while parsing an object");
        if (peek() == '}') {
            ++at_;
            out = JsonValue(std::move(members));
            return true;
        }
        while (true) {
            skip_space();
            if (at_end()) return fail("EOF while parsing an object");
            if (peek() != '"') return fail(peek() == '}' ? "trailing comma" : "key must be a string");
            JsonMember& member = members.emplace_back();
            member.key_offset = at_;
            if (!parse_string(member.key)) return false;
            skip_space();
            if (at_end()) return fail("EOF while parsing an object");
            if (peek() != ':') return fail("expected `:`");
            ++at_;
            if (!parse_value(member.value, depth)) return false;
            skip_space();
            if (at_end()) return fail("EOF while parsing an object");
            char c = peek();
            ++at_;
            if (c == '}') break;
            if (c != ',') return fail_at("expected `,` or `}`", at_ - 1);
        }
        out = JsonValue(std::move(members));
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    JsonError error_;
};

} // namespace

std::expected<JsonValue, JsonError> parse_json_value_unlocated(std::string_view text) {
    return Parser(text).parse_document();
}

std::expected<JsonValue, JsonError> parse_json_value(std::string_view text) {
    auto value = parse_json_value_unlocated(text);
    if (!value) locate_error(value.error(), text);
    return value;
}

} // namespace vorna::core::json
