// A row of a listing in one 64-bit word, so that a folder of a hundred
// thousand rows holds 800 KB of rows, not 1.6 MB.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/entry/entry.h"

namespace vorna::core {

// An entry row points at its entry in the view's `entries` or `children`,
// so a large folder is held once; rows are rebuilt whenever those change.
// The entry's address sits in the low 48 bits (user-space addresses of
// x86-64 and arm64 Linux are below 2^48; an address a malloc never hands out
// here ends the program rather than point a row elsewhere), the depth in the
// 16 above. A folder tree cannot reach the depth limit: a path ends at 4096
// bytes, two of them at least a level.
class EntryRow {
  public:
    static constexpr std::uint32_t depth_limit = 0xffff;

    EntryRow() = default;
    // A depth past the limit is kept at the limit.
    EntryRow(const Entry* entry, std::uint32_t depth) {
        const auto address = reinterpret_cast<std::uintptr_t>(entry);
        if ((address & ~address_mask) != 0) [[unlikely]]
            std::abort();
        bits_ = address | (std::uint64_t{depth < depth_limit ? depth : depth_limit} << address_bits);
    }
    // None for the word of a group header (see `ListingRow`).
    const Entry* entry() const {
        return (bits_ & header_bit) != 0 ? nullptr : reinterpret_cast<const Entry*>(bits_ & address_mask);
    }
    std::uint32_t depth() const { return static_cast<std::uint32_t>(bits_ >> address_bits); }

    friend bool operator==(const EntryRow& a, const EntryRow& b) {
        const Entry* x = a.entry();
        const Entry* y = b.entry();
        return a.depth() == b.depth() && (x == y || (x && y && *x == *y));
    }

  private:
    friend class ListingRow;
    static constexpr int address_bits = 48;
    static constexpr std::uint64_t address_mask = (std::uint64_t{1} << address_bits) - 1;
    // An entry's address is even (its alignment), so the lowest bit is free
    // to tell a header's word.
    static constexpr std::uint64_t header_bit = 1;
    static_assert(alignof(Entry) >= 2);
    std::uint64_t bits_ = 0;
};
static_assert(sizeof(EntryRow) == 8);

// A row of `View::rows`: an entry row, or a group header whose record sits
// apart in `View::group_headers`. A folder has a few headers among up to a
// hundred thousand rows, so every row stays the size of an entry row.
class ListingRow {
  public:
    ListingRow(EntryRow row) : row_(row) {}
    static ListingRow group_header(std::uint32_t index) {
        ListingRow row(EntryRow{});
        row.row_.bits_ = (std::uint64_t{index} << 1) | EntryRow::header_bit;
        return row;
    }
    bool is_group_header() const { return row_.entry() == nullptr; }
    // None for a group header.
    const EntryRow* entry_row() const { return is_group_header() ? nullptr : &row_; }
    EntryRow* entry_row() { return is_group_header() ? nullptr : &row_; }
    // Where a header row's record sits in `View::group_headers`.
    std::uint32_t group_header_index() const {
        return (row_.bits_ & EntryRow::header_bit) != 0 ? static_cast<std::uint32_t>(row_.bits_ >> 1) : 0;
    }

  private:
    EntryRow row_; // a header's word: its index above the header bit
};
static_assert(sizeof(ListingRow) == 8);

} // namespace vorna::core
