// The keys of a listing's entry rows in row order, with a lookup from a key
// to its row. The lookup is one flat table of row numbers (no node or copy
// per key), so a folder of a hundred thousand rows costs one allocation
// there besides the keys themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// A key with its hash, made ahead of the rows (see `make_row_key`).
struct RowKey {
    std::string text;
    std::uint32_t hash = 0;
};

class RowKeys {
  public:
    void clear();
    // Room for `count` keys without growing.
    void reserve(std::size_t count);
    // Appends the key as the next row; false (and nothing added) when a row
    // has it already.
    bool add(std::string key);
    bool add(RowKey key);
    // Starts loading the slot a key of this hash looks at first, for a
    // caller that adds many keys made ahead (each slot is far from the last).
    void prefetch(std::uint32_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
    std::optional<std::size_t> position_of(std::string_view key) const;
    bool contains(std::string_view key) const { return position_of(key).has_value(); }
    const std::vector<std::string>& in_order() const { return keys_; }
    std::size_t size() const { return keys_.size(); }

  private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t row = 0; // position + 1; 0 marks a free slot
    };
    // The slot holding the key, or the free slot where it would go.
    std::size_t slot_of(std::string_view key, std::uint32_t hash) const;
    void grow_to(std::size_t slot_count);

    std::vector<std::string> keys_;
    std::vector<Slot> slots_; // a power of two in size, at most half full
};

// The key of a row: `normalize_path` of the entry's path, made without its
// general passes for the usual absolute POSIX path.
std::string row_key_of(std::string_view path);
// The same with its hash.
RowKey make_row_key(std::string_view path);

} // namespace vorna::core
