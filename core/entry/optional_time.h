// An optional time in eight bytes: for record fields of which a listing holds
// a hundred thousand (a std::optional<double> takes sixteen). Absence is one
// NaN bit pattern that no arithmetic yields, so every double, NaN included,
// is held as given. It reads like std::optional<double> and converts to it.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

namespace vorna::core {

class OptionalTime {
public:
    constexpr OptionalTime() = default;
    constexpr OptionalTime(std::nullopt_t) {}
    constexpr OptionalTime(double seconds) : bits_(std::bit_cast<std::uint64_t>(seconds)) {}
    constexpr OptionalTime(std::optional<double> seconds)
        : bits_(seconds ? std::bit_cast<std::uint64_t>(*seconds) : absent) {}

    constexpr bool has_value() const { return bits_ != absent; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr double operator*() const { return std::bit_cast<double>(bits_); }
    constexpr double value() const {
        if (!has_value()) throw std::bad_optional_access();
        return **this;
    }
    constexpr double value_or(double fallback) const { return has_value() ? **this : fallback; }
    constexpr void reset() { bits_ = absent; }
    constexpr operator std::optional<double>() const {
        return has_value() ? std::optional<double>(**this) : std::nullopt;
    }

    // As std::optional compares: absent equals absent, values as doubles (NaN never equal).
    friend constexpr bool operator==(OptionalTime a, OptionalTime b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend constexpr bool operator==(OptionalTime a, std::nullopt_t) { return !a.has_value(); }
    friend constexpr bool operator==(OptionalTime a, double b) { return a.has_value() && *a == b; }
    friend constexpr bool operator==(OptionalTime a, const std::optional<double>& b) { return a == OptionalTime(b); }

private:
    // A signalling NaN with a payload of its own.
    static constexpr std::uint64_t absent = 0x7ff0'0000'0a65'e47fULL;
    std::uint64_t bits_ = absent;
};

}  // namespace vorna::core
