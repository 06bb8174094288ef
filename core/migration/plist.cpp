#include "core/migration/plist.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/utf8.h"
#include "core/text/xml_tokenizer.h"

namespace vorna::core {
namespace {

using Result = std::expected<PlistValue, std::string>;

std::unexpected<std::string> failure(std::string text) { return std::unexpected(std::move(text)); }

// A tree built from shared binary objects can be far larger than the file;
// past these the document is refused rather than expanded.
constexpr std::size_t max_values = std::size_t{1} << 22;
constexpr std::size_t max_decoded_bytes = std::size_t{64} << 20;

// ---- The binary form.

class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes) : in_(bytes) {}

    Result read() {
        if (in_.size() < 8 + 32) return failure("binary property list too short");
        const std::size_t trailer = in_.size() - 32;
        offset_size_ = byte(trailer + 6);
        ref_size_ = byte(trailer + 7);
        const std::uint64_t objects = number(trailer + 8, 8);
        const std::uint64_t top = number(trailer + 16, 8);
        const std::uint64_t table = number(trailer + 24, 8);
        if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8)
            return failure("binary property list trailer has bad sizes");
        if (objects == 0 || top >= objects) return failure("binary property list has no top object");
        if (table < 8 || table > trailer || objects > (trailer - table) / offset_size_)
            return failure("binary property list offset table lies outside the file");
        objects_ = objects;
        table_ = table;
        in_progress_.assign(objects, false);
        return object(top, 0);
    }

private:
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(in_[at]); }

    // A big-endian unsigned number of size bytes at a place known to hold them.
    std::uint64_t number(std::size_t at, std::size_t size) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | byte(at + i);
        return value;
    }

    // The object's bytes end before the offset table.
    bool fits(std::uint64_t at, std::uint64_t size) const { return at <= table_ && size <= table_ - at; }

    std::expected<std::uint64_t, std::string> object_offset(std::uint64_t ref) const {
        if (ref >= objects_) return failure(fmt::format("binary property list refers to object {} of {}", ref, objects_));
        const std::uint64_t offset = number(table_ + ref * offset_size_, offset_size_);
        if (offset < 8 || offset >= table_) return failure("binary property list object lies outside the file");
        return offset;
    }

    // The count in the marker's low nibble, or the integer object after it.
    std::expected<std::uint64_t, std::string> count(std::uint64_t& at, std::uint8_t marker) {
        const std::uint8_t low = marker & 0x0F;
        ++at;
        if (low != 0x0F) return low;
        if (!fits(at, 1)) return failure("binary property list count lies outside the file");
        const std::uint8_t int_marker = byte(at);
        if ((int_marker & 0xF0) != 0x10 || (int_marker & 0x0F) > 3)
            return failure("binary property list count is not an integer");
        const std::uint64_t size = std::uint64_t{1} << (int_marker & 0x0F);
        if (!fits(at + 1, size)) return failure("binary property list count lies outside the file");
        const std::uint64_t value = number(at + 1, size);
        at += 1 + size;
        return value;
    }

    bool spend(std::uint64_t bytes) {
        if (++values_ > max_values || bytes > max_decoded_bytes - decoded_bytes_) return false;
        decoded_bytes_ += bytes;
        return true;
    }

    Result object(std::uint64_t ref, std::size_t depth) {
        if (depth > max_plist_depth) return failure("property list nested too deeply");
        auto offset = object_offset(ref);
        if (!offset) return failure(std::move(offset.error()));
        if (in_progress_[ref]) return failure("binary property list refers to itself");
        if (!spend(0)) return failure("property list holds too many values");
        in_progress_[ref] = true;
        Result result = decode(*offset, depth);
        in_progress_[ref] = false;
        return result;
    }

    Result decode(std::uint64_t at, std::size_t depth) {
        const std::uint8_t marker = byte(at);
        const std::uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08) return PlistValue{false};
            if (marker == 0x09) return PlistValue{true};
            return failure(fmt::format("binary property list has unknown object 0x{:02x}", marker));
        case 0x1: {
            if (low > 4) return failure("binary property list integer has a bad size");
            const std::uint64_t size = std::uint64_t{1} << low;
            if (!fits(at + 1, size)) return failure("binary property list integer lies outside the file");
            if (size == 16) {
                // The upper half is a sign extension of the lower; what is
                // left is an unsigned value above the signed range, or a
                // negative one.
                const std::uint64_t high = number(at + 1, 8);
                const std::uint64_t bits = number(at + 9, 8);
                if (high == 0) return PlistValue{PlistInteger{bits, bits <= std::uint64_t(INT64_MAX)}};
                if (high == ~std::uint64_t{0} && bits > std::uint64_t(INT64_MAX)) return PlistValue{PlistInteger{bits, true}};
                return failure("binary property list integer is out of range");
            }
            const std::uint64_t bits = number(at + 1, size);
            return PlistValue{PlistInteger{bits, true}};
        }
        case 0x2: {
            if (low != 2 && low != 3) return failure("binary property list real has a bad size");
            const std::uint64_t size = std::uint64_t{1} << low;
            if (!fits(at + 1, size)) return failure("binary property list real lies outside the file");
            if (size == 4) return PlistValue{double(std::bit_cast<float>(static_cast<std::uint32_t>(number(at + 1, 4))))};
            return PlistValue{std::bit_cast<double>(number(at + 1, 8))};
        }
        case 0x3:
            if (marker != 0x33 || !fits(at + 1, 8)) return failure("binary property list date is malformed");
            return PlistValue{PlistDate{std::bit_cast<double>(number(at + 1, 8))}};
        case 0x4:
        case 0x5:
        case 0x6:
            return bytes_object(at, marker);
        case 0x8: {
            const std::uint64_t size = std::uint64_t{low} + 1;
            if (size > 8 || !fits(at + 1, size)) return failure("binary property list uid is malformed");
            return PlistValue{PlistUid{number(at + 1, size)}};
        }
        case 0xA:
            return array(at, marker, depth);
        case 0xD:
            return dictionary(at, marker, depth);
        default:
            return failure(fmt::format("binary property list has unknown object 0x{:02x}", marker));
        }
    }

    Result bytes_object(std::uint64_t at, std::uint8_t marker) {
        auto length = count(at, marker);
        if (!length) return failure(std::move(length.error()));
        const bool wide = (marker >> 4) == 0x6;
        if (wide && *length > table_) return failure("binary property list string lies outside the file");
        const std::uint64_t size = wide ? *length * 2 : *length;
        if (!fits(at, size)) return failure("binary property list string lies outside the file");
        if (!spend(size)) return failure("property list holds too many values");
        const std::string_view raw = in_.substr(at, size);
        if ((marker >> 4) == 0x4) return PlistValue{PlistData{std::string(raw)}};
        if (!wide) {
            for (char c : raw)
                if (static_cast<unsigned char>(c) >= 0x80) return failure("binary property list string is not ASCII");
            return PlistValue{std::string(raw)};
        }
        std::string text;
        for (std::size_t i = 0; i < raw.size(); i += 2) {
            char32_t unit = static_cast<char32_t>(number(at + i, 2));
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 2 >= raw.size()) return failure("binary property list string has a broken surrogate pair");
                const char32_t low_unit = static_cast<char32_t>(number(at + i + 2, 2));
                if (low_unit < 0xDC00 || low_unit > 0xDFFF)
                    return failure("binary property list string has a broken surrogate pair");
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low_unit - 0xDC00);
                i += 2;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return failure("binary property list string has a broken surrogate pair");
            }
            base::append_utf8(text, unit);
        }
        return PlistValue{std::move(text)};
    }

    // The references of a container: count of them, each ref_size_ bytes.
    std::expected<std::uint64_t, std::string> references(std::uint64_t& at, std::uint8_t marker, std::uint64_t per) {
        auto entries = count(at, marker);
        if (!entries) return std::unexpected(std::move(entries.error()));
        if (*entries > table_ / (ref_size_ * per) || !fits(at, *entries * ref_size_ * per))
            return failure("binary property list container lies outside the file");
        return *entries;
    }

    Result array(std::uint64_t at, std::uint8_t marker, std::size_t depth) {
        auto entries = references(at, marker, 1);
        if (!entries) return failure(std::move(entries.error()));
        PlistArray items;
        for (std::uint64_t i = 0; i < *entries; ++i) {
            auto item = object(number(at + i * ref_size_, ref_size_), depth + 1);
            if (!item) return item;
            items.push_back(std::move(*item));
        }
        return PlistValue{std::move(items)};
    }

    Result dictionary(std::uint64_t at, std::uint8_t marker, std::size_t depth) {
        auto entries = references(at, marker, 2);
        if (!entries) return failure(std::move(entries.error()));
        PlistDictionary members;
        for (std::uint64_t i = 0; i < *entries; ++i) {
            auto key = object(number(at + i * ref_size_, ref_size_), depth + 1);
            if (!key) return key;
            const std::string* name = key->get<std::string>();
            if (name == nullptr) return failure("binary property list dictionary key is not a string");
            auto value = object(number(at + (*entries + i) * ref_size_, ref_size_), depth + 1);
            if (!value) return value;
            members.push_back({std::move(*name), std::move(*value)});
        }
        return PlistValue{std::move(members)};
    }

    std::string_view in_;
    std::size_t offset_size_ = 0;
    std::size_t ref_size_ = 0;
    std::uint64_t objects_ = 0;
    std::uint64_t table_ = 0;
    std::vector<bool> in_progress_;
    std::size_t values_ = 0;
    std::size_t decoded_bytes_ = 0;
};

// ---- The XML form.

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::optional<std::string> decode_reference(std::string_view name) {
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "amp") return "&";
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    std::string out;
    base::append_utf8(out, code);
    return out;
}

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 2001-01-01 00:00:00 UTC.
std::optional<double> decode_date(std::string_view text) {
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    auto field = [&](std::size_t at, std::size_t size) -> int {
        const std::string_view digits = text.substr(at, size);
        if (!all_digits(digits)) return -1;
        int value = 0;
        std::from_chars(digits.data(), digits.data() + size, value);
        return value;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    // Days from the civil date, counted from 1970-01-01.
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int year_of_era = y - era * 400;
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
    const double unix_seconds = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
    return unix_seconds - 978307200.0;
}

std::optional<PlistInteger> decode_integer(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (!all_digits(text)) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc{}) return std::nullopt;
    if (!negative) return PlistInteger{magnitude, magnitude <= std::uint64_t(INT64_MAX)};
    if (magnitude > std::uint64_t(INT64_MAX) + 1) return std::nullopt;
    return PlistInteger{~magnitude + 1, true};
}

std::optional<double> decode_real(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

class XmlReader {
public:
    explicit XmlReader(std::string_view bytes) : tokens_(bytes) {}

    Result read() {
        XmlEvent event = significant();
        if (event.kind != XmlEventKind::start_tag || event.text != "plist")
            return failure("XML property list has no plist element");
        event = significant();
        Result top = value(event, 1);
        if (!top) return top;
        event = significant();
        if (event.kind != XmlEventKind::end_tag) return failure("XML property list holds more than one value");
        if (significant().kind != XmlEventKind::end) return failure("XML property list goes on after its end");
        return top;
    }

private:
    // The next event that is not white space, a comment or a declaration.
    XmlEvent significant() {
        while (true) {
            XmlEvent event = tokens_.next();
            if (event.kind == XmlEventKind::other) continue;
            if (event.kind == XmlEventKind::text && blank(event.text)) continue;
            return event;
        }
    }

    // The character data up to the element's end tag.
    std::expected<std::string, std::string> content(const XmlEvent& start) {
        std::string text;
        if (start.kind == XmlEventKind::empty_tag) return text;
        while (true) {
            XmlEvent event = tokens_.next();
            switch (event.kind) {
            case XmlEventKind::text:
            case XmlEventKind::cdata: text += event.text; break;
            case XmlEventKind::reference: {
                auto decoded = decode_reference(event.text);
                if (!decoded) return failure(fmt::format("XML property list has unknown reference &{};", event.text));
                text += *decoded;
                break;
            }
            case XmlEventKind::other: break;
            case XmlEventKind::end_tag: return text;
            default: return failure(fmt::format("XML property list <{}> holds markup", start.text));
            }
        }
    }

    Result value(const XmlEvent& event, std::size_t depth) {
        if (depth > max_plist_depth) return failure("property list nested too deeply");
        if (event.kind == XmlEventKind::error || event.kind == XmlEventKind::end)
            return failure("XML property list is malformed");
        if (event.kind != XmlEventKind::start_tag && event.kind != XmlEventKind::empty_tag)
            return failure("XML property list has text where a value belongs");
        const std::string_view name = event.text;
        if (name == "dict") return dictionary(event, depth);
        if (name == "array") return array(event, depth);
        if (name == "true" || name == "false") {
            if (event.kind == XmlEventKind::start_tag && significant().kind != XmlEventKind::end_tag)
                return failure("XML property list boolean holds something");
            return PlistValue{name == "true"};
        }
        auto text = content(event);
        if (!text) return failure(std::move(text.error()));
        if (name == "string") return PlistValue{std::move(*text)};
        if (name == "integer") {
            std::string_view trimmed = *text;
            while (!trimmed.empty() && blank(trimmed.substr(0, 1))) trimmed.remove_prefix(1);
            while (!trimmed.empty() && blank(trimmed.substr(trimmed.size() - 1))) trimmed.remove_suffix(1);
            if (auto integer = decode_integer(trimmed)) return PlistValue{*integer};
            return failure(fmt::format("XML property list integer {:?} does not read", *text));
        }
        if (name == "real") {
            if (auto real = decode_real(*text)) return PlistValue{*real};
            return failure(fmt::format("XML property list real {:?} does not read", *text));
        }
        if (name == "data") {
            if (auto bytes = base::decode_base64(*text)) return PlistValue{PlistData{std::move(*bytes)}};
            return failure("XML property list data is not Base64");
        }
        if (name == "date") {
            if (auto date = decode_date(*text)) return PlistValue{PlistDate{*date}};
            return failure(fmt::format("XML property list date {:?} does not read", *text));
        }
        return failure(fmt::format("XML property list has unknown element <{}>", name));
    }

    Result array(const XmlEvent& start, std::size_t depth) {
        PlistArray items;
        if (start.kind == XmlEventKind::empty_tag) return PlistValue{std::move(items)};
        while (true) {
            XmlEvent event = significant();
            if (event.kind == XmlEventKind::end_tag) return PlistValue{std::move(items)};
            Result item = value(event, depth + 1);
            if (!item) return item;
            items.push_back(std::move(*item));
        }
    }

    Result dictionary(const XmlEvent& start, std::size_t depth) {
        PlistDictionary members;
        if (start.kind == XmlEventKind::empty_tag) return PlistValue{std::move(members)};
        while (true) {
            XmlEvent event = significant();
            if (event.kind == XmlEventKind::end_tag) return PlistValue{std::move(members)};
            if ((event.kind != XmlEventKind::start_tag && event.kind != XmlEventKind::empty_tag) || event.text != "key")
                return failure("XML property list dictionary lacks a key");
            auto key = content(event);
            if (!key) return failure(std::move(key.error()));
            Result member = value(significant(), depth + 1);
            if (!member) return member;
            members.push_back({std::move(*key), std::move(*member)});
        }
    }

    XmlTokenizer tokens_;
};

} // namespace

std::optional<std::int64_t> PlistInteger::as_signed() const {
    if (!is_signed) return std::nullopt;
    return static_cast<std::int64_t>(bits);
}

PlistValue::PlistValue() = default;
PlistValue::PlistValue(Variant value) : value_(std::move(value)) {}
PlistValue::PlistValue(const PlistValue&) = default;
PlistValue::PlistValue(PlistValue&&) noexcept = default;
PlistValue& PlistValue::operator=(const PlistValue&) = default;
PlistValue& PlistValue::operator=(PlistValue&&) noexcept = default;
PlistValue::~PlistValue() = default;

bool operator==(const PlistValue& a, const PlistValue& b) {
    return a.value_ == b.value_;
}

const PlistValue* PlistValue::find(std::string_view key) const {
    const auto* members = get<PlistDictionary>();
    if (members == nullptr) return nullptr;
    for (auto it = members->rbegin(); it != members->rend(); ++it)
        if (it->key == key) return &it->value;
    return nullptr;
}

std::expected<PlistValue, std::string> read_plist(std::string_view bytes) {
    if (bytes.size() > max_plist_size) return failure("property list larger than 16 MiB");
    if (bytes.starts_with("bplist00")) return BinaryReader(bytes).read();
    if (bytes.starts_with("bplist")) return failure("binary property list of an unknown version");
    if (!base::is_valid_utf8(bytes)) return failure("XML property list is not UTF-8");
    return XmlReader(bytes).read();
}

} // namespace vorna::core
