// Property lists, the preferences form of the earlier macOS application, in
// both of their forms: binary ("bplist00": objects, an offset table and a
// trailer) and XML. One reader gives one tree of values; a document over
// 16 MiB, nested deeper than 128 levels, or whose binary references run in
// a cycle or outside the object table is refused with a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vorna::core {

inline constexpr std::size_t max_plist_size = std::size_t{16} << 20;
inline constexpr std::size_t max_plist_depth = 128;

class PlistValue;
struct PlistMember;

using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::vector<PlistMember>; // in document order

// An integer of either form: a signed 64-bit value, or an unsigned one above
// the signed range.
struct PlistInteger {
    std::uint64_t bits = 0;
    bool is_signed = true;
    // The value when it fits in a signed 64-bit integer.
    std::optional<std::int64_t> as_signed() const;
    friend bool operator==(const PlistInteger&, const PlistInteger&) = default;
};

struct PlistData {
    std::string bytes;
    friend bool operator==(const PlistData&, const PlistData&) = default;
};

struct PlistDate {
    double seconds = 0; // since 2001-01-01 00:00:00 UTC
    friend bool operator==(const PlistDate&, const PlistDate&) = default;
};

struct PlistUid {
    std::uint64_t value = 0;
    friend bool operator==(const PlistUid&, const PlistUid&) = default;
};

class PlistValue {
public:
    using Variant = std::variant<PlistDictionary, PlistArray, bool, PlistData, PlistDate, double, PlistInteger,
                                 std::string, PlistUid>;

    PlistValue();
    PlistValue(Variant value); // NOLINT: a value is any of its kinds
    PlistValue(const PlistValue&);
    PlistValue(PlistValue&&) noexcept;
    PlistValue& operator=(const PlistValue&);
    PlistValue& operator=(PlistValue&&) noexcept;
    ~PlistValue();

    template <class T> const T* get() const { return std::get_if<T>(&value_); }
    const Variant& variant() const { return value_; }

    // The value of the key in a dictionary (the last one of that name); none
    // for another kind or a missing key.
    const PlistValue* find(std::string_view key) const;

    friend bool operator==(const PlistValue& a, const PlistValue& b);

private:
    Variant value_;
};

struct PlistMember {
    std::string key;
    PlistValue value;
    friend bool operator==(const PlistMember&, const PlistMember&) = default;
};

// The document's top value, from either form (told apart by "bplist00").
std::expected<PlistValue, std::string> read_plist(std::string_view bytes);

} // namespace vorna::core
