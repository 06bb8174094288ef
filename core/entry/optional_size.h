// An optional size in bytes in eight bytes: for record fields of which a
// listing holds a hundred thousand (a std::optional<std::uint64_t> takes
// sixteen). Absence is the one value no item's size reaches: a file system
// gives at most 2^63 - 1, its largest offset. A given 2^64 - 1 (a damaged
// archive header, say) is held as 2^64 - 2, the largest size this holds, so
// it stays a size. It reads like std::optional<std::uint64_t> and converts
// to it.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

namespace vorna::core {

class OptionalSize {
  public:
    static constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max() - 1;

    constexpr OptionalSize() = default;
    constexpr OptionalSize(std::nullopt_t) {}
    constexpr OptionalSize(std::uint64_t bytes) : bytes_(bytes == absent ? largest : bytes) {}
    constexpr OptionalSize(std::optional<std::uint64_t> bytes) : OptionalSize() {
        if (bytes) *this = OptionalSize(*bytes);
    }

    constexpr bool has_value() const { return bytes_ != absent; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr std::uint64_t operator*() const { return bytes_; }
    constexpr std::uint64_t value() const {
        if (!has_value()) throw std::bad_optional_access();
        return bytes_;
    }
    constexpr std::uint64_t value_or(std::uint64_t fallback) const { return has_value() ? bytes_ : fallback; }
    constexpr void reset() { bytes_ = absent; }
    constexpr operator std::optional<std::uint64_t>() const {
        return has_value() ? std::optional<std::uint64_t>(bytes_) : std::nullopt;
    }

    // As std::optional compares: absent equals absent and orders first.
    friend constexpr bool operator==(OptionalSize a, OptionalSize b) { return a.bytes_ == b.bytes_; }
    friend constexpr std::strong_ordering operator<=>(OptionalSize a, OptionalSize b) {
        if (a.has_value() != b.has_value())
            return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
        return a.bytes_ <=> b.bytes_;
    }
    friend constexpr bool operator==(OptionalSize a, std::nullopt_t) { return !a.has_value(); }
    friend constexpr bool operator==(OptionalSize a, std::uint64_t b) { return a == OptionalSize(b); }
    friend constexpr bool operator==(OptionalSize a, const std::optional<std::uint64_t>& b) {
        return a == OptionalSize(b);
    }

  private:
    static constexpr std::uint64_t absent = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t bytes_ = absent;
};

} // namespace vorna::core
