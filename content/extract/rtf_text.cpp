#include "content/extract/rtf_text.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/hex_digits.h"
#include "base/utf8.h"
#include "content/extract/pending_bytes.h"

namespace vorna::content {

namespace {

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_skipped_destination(std::string_view word) {
    constexpr std::array<std::string_view, 10> words = {"info",    "pict",     "header",    "footer",    "object",
                                                        "fonttbl", "colortbl", "themedata", "datastore", "stylesheet"};
    for (auto w : words)
        if (w == word) return true;
    return false;
}

class RtfReader {
  public:
    explicit RtfReader(std::string_view bytes) : in_(bytes) {}

    std::string run() {
        std::size_t at = 0;
        while (at < in_.size()) {
            const char c = in_[at];
            if (c == '\n' || c == '\r') {
                ++at;
            } else if (c == '{') {
                groups_.push_back(skip_);
                if (in_.substr(at + 1, 2) == "\\*") skip_ = true;
                ++at;
            } else if (c == '}') {
                flush_escaped_bytes();
                if (groups_.empty()) {
                    skip_ = false;
                } else {
                    skip_ = groups_.back();
                    groups_.pop_back();
                }
                ++at;
            } else if (c == '\\') {
                if (at + 1 >= in_.size()) break;
                const char next = in_[at + 1];
                if (next == '\'') {
                    if (in_.size() - at < 4) break;
                    hex_escape(in_[at + 2], in_[at + 3]);
                    at += 4;
                } else if (!is_ascii_letter(next)) {
                    flush_escaped_bytes();
                    if (!skip_) {
                        if (next == '\\' || next == '{' || next == '}')
                            out_ += next;
                        else if (next == '~')
                            out_ += ' ';
                    }
                    at += 2;
                } else {
                    at = control_word(at + 1);
                }
            } else {
                plain_byte(c);
                ++at;
            }
        }
        flush_escaped_bytes();
        return std::move(out_);
    }

  private:
    void flush_escaped_bytes() { decode_pending_bytes(pending_, out_); }

    void hex_escape(char high, char low) {
        const int h = base::hex_digit_value(high);
        const int l = base::hex_digit_value(low);
        if (h < 0 || l < 0) return;
        if (!skip_ && !fallback_skip_) pending_ += static_cast<char>(h * 16 + l);
        fallback_skip_ = false;
    }

    void plain_byte(char c) {
        if (fallback_skip_) {
            fallback_skip_ = false;
            return;
        }
        if (skip_) return;
        if (static_cast<unsigned char>(c) >= 0x80) {
            pending_ += c;
        } else {
            flush_escaped_bytes();
            out_ += c;
        }
    }

    // `at` is the first letter of the word; returns the position after it,
    // its parameter and one delimiting space.
    std::size_t control_word(std::size_t at) {
        const std::size_t word_start = at;
        while (at < in_.size() && is_ascii_letter(in_[at]))
            ++at;
        const std::string_view word = in_.substr(word_start, at - word_start);
        std::optional<std::int32_t> parameter;
        std::size_t digits_start = at;
        if (digits_start < in_.size() && in_[digits_start] == '-') ++digits_start;
        std::size_t digits_end = digits_start;
        while (digits_end < in_.size() && is_digit(in_[digits_end]))
            ++digits_end;
        if (digits_end > digits_start) {
            std::int32_t value = 0;
            const auto [ptr, ec] = std::from_chars(in_.data() + at, in_.data() + digits_end, value);
            if (ec == std::errc() && ptr == in_.data() + digits_end) parameter = value;
            at = digits_end;
        }
        if (at < in_.size() && in_[at] == ' ') ++at;

        flush_escaped_bytes();
        if (is_skipped_destination(word)) {
            skip_ = true;
        } else if (!skip_) {
            if (word == "par" || word == "row" || word == "line" || word == "sect" || word == "page") {
                out_ += '\n';
            } else if (word == "tab" || word == "cell") {
                out_ += ' ';
            } else if (word == "u" && parameter) {
                const std::int64_t n = *parameter < 0 ? 65536 + std::int64_t{*parameter} : *parameter;
                const bool scalar = n >= 0 && n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF);
                base::append_utf8(out_, scalar ? static_cast<char32_t>(n) : U'\uFFFD');
                fallback_skip_ = true;
            }
        }
        return at;
    }

    std::string_view in_;
    std::string out_;
    std::string pending_;
    bool skip_ = false;
    bool fallback_skip_ = false;
    std::vector<bool> groups_;
};

} // namespace

std::string rtf_to_text(std::string_view bytes) {
    return RtfReader(bytes).run();
}

} // namespace vorna::content
