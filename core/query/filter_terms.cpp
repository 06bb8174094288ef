#include "core/query/filter_terms.h"

#include <charconv>
#include <cmath>

#include "core/entry/file_kind.h"
#include "core/naming/fold.h"
#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

std::string folded_without_spaces(std::string_view text) {
    std::string folded = fold_text(text);
    std::erase(folded, ' ');
    return folded;
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Digits only after one optional "+"; none on overflow.
std::optional<std::uint64_t> read_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (!all_digits(text)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Digits after one optional "+" or "-"; none on overflow.
std::optional<std::int64_t> read_signed(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (!all_digits(text)) return std::nullopt;
    std::int64_t value = 0;
    const std::string digits = negative ? "-" + std::string(text) : std::string(text);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// A decimal float in its usual text forms (an optional sign, a fraction, an
// exponent, "inf", "nan"), nothing else around it.
std::optional<double> read_float(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

FilterTerm size_term(std::string_view value) {
    if (value.empty() || (value.front() != '<' && value.front() != '>')) return {FilterTerm::Unrecognized{}};
    const std::optional<std::uint64_t> bytes = read_unsigned(value.substr(1));
    if (!bytes) return {FilterTerm::Unrecognized{}};
    return {FilterTerm::Size{.less = value.front() == '<', .bytes = *bytes}};
}

FilterTerm modified_term(std::string_view value) {
    const std::optional<std::int64_t> days = read_signed(value);
    if (!days || *days < 0 || *days > 36500) return {FilterTerm::Unrecognized{}};
    return {FilterTerm::ModifiedWithinDays{static_cast<std::uint32_t>(*days)}};
}

FilterTerm modified_range_term(std::string_view value) {
    std::vector<double> numbers;
    while (true) {
        const std::size_t colon = value.find(':');
        if (const std::optional<double> number = read_float(value.substr(0, colon))) numbers.push_back(*number);
        if (colon == std::string_view::npos) break;
        value.remove_prefix(colon + 1);
    }
    if (numbers.size() != 2) return {FilterTerm::Unrecognized{}};
    return {FilterTerm::ModifiedRange{.start = numbers[0], .end = numbers[1]}};
}

} // namespace

const std::vector<std::string>& ItemTags::get() {
    if (!tags_) tags_ = lookup_ ? lookup_(path_) : std::vector<std::string>();
    return *tags_;
}

bool FilterTerm::matches(const Entry& item, ItemTags& tags, double now) const {
    struct Test {
        const Entry& item;
        ItemTags& tags;
        double now;
        bool operator()(const Kind& kind) const { return kind_matches(item.name(), !item.is_file, kind.names); }
        bool operator()(const Size& size) const {
            if (!item.size) return false;
            return size.less ? *item.size < size.bytes : *item.size > size.bytes;
        }
        bool operator()(const ModifiedWithinDays& within) const {
            return item.modified && *item.modified >= now - static_cast<double>(within.days) * 86400.0;
        }
        bool operator()(const ModifiedRange& range) const {
            return item.modified && range.start <= *item.modified && *item.modified < range.end;
        }
        bool operator()(const Tag& tag) const {
            const std::string wanted = folded_without_spaces(tag.text);
            for (const std::string& name : tags.get()) {
                if (folded_without_spaces(name) == wanted) return true;
            }
            return false;
        }
        bool operator()(const Unrecognized&) const { return false; }
    };
    return std::visit(Test{item, tags, now}, value);
}

FilterTerm parse_filter_tokens(std::string_view word) {
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) return {FilterTerm::Unrecognized{}};
    const std::string key = lower_case(word.substr(0, colon));
    const std::string value = lower_case(word.substr(colon + 1));
    if (key == "tag") return {FilterTerm::Tag{std::string(word.substr(colon + 1))}};
    if (key == "kind") return {FilterTerm::Kind{value}};
    if (key == "size") return size_term(value);
    if (key == "modified") return modified_term(value);
    if (key == "modified-range") return modified_range_term(value);
    return {FilterTerm::Unrecognized{}};
}

std::uint8_t is_filter_token(std::string_view word) {
    const std::string lowered = lower_case(word);
    if (lowered.starts_with("size:")) return 2;
    if (lowered.starts_with("modified")) return 1;
    if (lowered.starts_with("tag:")) return 3;
    return 0;
}

bool contains_ignoring_spaces(std::string_view text, std::string_view query) {
    const std::string wanted = folded_without_spaces(query);
    if (wanted.empty()) return false;
    return folded_without_spaces(text).find(wanted) != std::string::npos;
}

} // namespace vorna::core
