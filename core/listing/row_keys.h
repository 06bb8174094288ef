// The keys of a listing's entry rows in row order, with a lookup from a key
// to its row. A key that is its path's own text is read from the row's entry
// (the caller's rows, handed to every call that reads keys); other key texts
// sit in one buffer, with a side table of the rows they belong to, and the
// lookup is one flat table of row numbers: a folder of a hundred thousand
// rows costs a few allocations here, no heap string per key, no copy of its
// paths and nothing a row beside its lookup slots.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing/listing_row.h"

namespace vorna::core {

// A key staged (see `RowKeys::stage_path`) that is not yet a row: in the
// table's buffer, or the caller's path itself (`outside`), which the row
// added with it must point at; `staged` is false when the buffer had no room.
struct RowKey {
    const char* outside = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t hash = 0;
    bool staged = false;
};

// Where a table reads the keys that are their rows' own paths: the entry
// rows of a listing, the row at each position being `rows[positions[p]]`,
// or `rows[p]` without `positions` (no group header among them).
struct RowPaths {
    const ListingRow* rows = nullptr;
    const std::uint32_t* positions = nullptr;
    // As a view keeps them: no positions while no header is among the rows.
    static RowPaths of(const std::vector<ListingRow>& rows, const std::vector<std::uint32_t>& positions) {
        return {rows.data(), positions.empty() ? nullptr : positions.data()};
    }
    std::string_view operator()(std::size_t position) const {
        return rows[positions != nullptr ? positions[position] : position].entry_row()->entry()->path;
    }
};

// Hashes std::string and std::string_view alike, so sets of keys can be
// asked with a view into the table's buffer without a copy.
struct KeyTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class RowKeys {
  public:
    // The keys in row order; valid until the table or its rows change.
    class List {
      public:
        class iterator {
          public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = std::string_view;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string_view;
            iterator() = default;
            iterator(const RowKeys* keys, RowPaths paths, std::size_t at) : keys_(keys), paths_(paths), at_(at) {}
            std::string_view operator*() const { return keys_->key_at(paths_, at_); }
            std::string_view operator[](difference_type n) const { return keys_->key_at(paths_, at_ + n); }
            iterator& operator++() {
                ++at_;
                return *this;
            }
            iterator operator++(int) {
                iterator before = *this;
                ++at_;
                return before;
            }
            iterator& operator--() {
                --at_;
                return *this;
            }
            iterator operator--(int) {
                iterator before = *this;
                --at_;
                return before;
            }
            iterator& operator+=(difference_type n) {
                at_ += n;
                return *this;
            }
            iterator& operator-=(difference_type n) {
                at_ -= n;
                return *this;
            }
            friend iterator operator+(iterator i, difference_type n) { return i += n; }
            friend iterator operator+(difference_type n, iterator i) { return i += n; }
            friend iterator operator-(iterator i, difference_type n) { return i -= n; }
            friend difference_type operator-(const iterator& a, const iterator& b) {
                return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }
            friend auto operator<=>(const iterator& a, const iterator& b) { return a.at_ <=> b.at_; }

          private:
            const RowKeys* keys_ = nullptr;
            RowPaths paths_;
            std::size_t at_ = 0;
        };

        using const_iterator = iterator;
        using value_type = std::string_view;
        List(const RowKeys& keys, RowPaths paths) : keys_(&keys), paths_(paths) {}
        std::size_t size() const { return keys_->size(); }
        bool empty() const { return size() == 0; }
        std::string_view operator[](std::size_t position) const { return keys_->key_at(paths_, position); }
        std::string_view front() const { return (*this)[0]; }
        std::string_view back() const { return (*this)[size() - 1]; }
        iterator begin() const { return {keys_, paths_, 0}; }
        iterator end() const { return {keys_, paths_, size()}; }
        friend bool operator==(const List& a, const std::vector<std::string>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end());
        }

      private:
        const RowKeys* keys_;
        RowPaths paths_;
    };

    // Drops every key and gives back the memory.
    void clear();
    // Room for `count` keys of `bytes` bytes in all without growing.
    void reserve(const RowPaths& paths, std::size_t count, std::size_t bytes = 0);
    // Copies a key (as given) or the key of a path into the buffer; the
    // rows take them later, in any order, with `add`. A path that is its own
    // key is not copied: the row added with it must be the entry of that
    // very path, which stays unchanged for as long as the row is there.
    RowKey stage(std::string_view key);
    RowKey stage_path(std::string_view path);
    // Appends the key as the next row (the caller then appends the row
    // itself to `paths`' rows); false (and nothing added) when a row has it
    // already, when the buffer would pass 4 GiB, or past a thousand million
    // rows. The methods that read keys are given the rows added so far.
    bool add(const RowPaths& paths, std::string_view key);
    bool add(const RowPaths& paths, const RowKey& key);
    // Stages the key of a path and adds it, leaving no bytes behind for a repeat.
    bool add_path(const RowPaths& paths, std::string_view path);
    // The text of a staged key; it moves when more keys are staged.
    std::string_view staged_text(const RowKey& key) const {
        return key.outside != nullptr ? std::string_view(key.outside, key.size)
                                      : std::string_view(bytes_).substr(key.offset, key.size);
    }
    // Starts loading the slot a key of this hash looks at first, for a
    // caller that adds many keys made ahead (each slot is far from the last).
    void prefetch(std::uint32_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
    std::optional<std::size_t> position_of(const RowPaths& paths, std::string_view key) const;
    bool contains(const RowPaths& paths, std::string_view key) const { return position_of(paths, key).has_value(); }
    List in_order(const RowPaths& paths) const { return List(*this, paths); }
    std::size_t size() const { return count_; }
    std::string_view key_at(const RowPaths& paths, std::size_t position) const {
        if (!apart_.empty()) [[unlikely]] {
            if (const Apart* apart = apart_at(position))
                return std::string_view(bytes_).substr(apart->offset, apart->size);
        }
        return paths(position);
    }

  private:
    // A row whose key is not its path: where its text is in `bytes_`.
    struct Apart {
        std::uint32_t position = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    const Apart* apart_at(std::size_t position) const;
    // A slot of the lookup in four bytes: 0 is free; else its low
    // `slot_bits_` bits are the row's position + 1 (a row count stays below
    // half the slot count) and the bits above, the top bits of the key's hash
    // (its low bits chose the slot), so that a probe reads a key's text only
    // when those match.
    using Slot = std::uint32_t;
    // At most 2^31 slots: a thousand million rows.
    static constexpr int max_slot_bits = 31;
    std::uint32_t row_mask() const { return (std::uint32_t{1} << slot_bits_) - 1; }
    Slot slot_for(std::uint32_t hash, std::size_t position) const {
        return ((hash >> slot_bits_) << slot_bits_) | static_cast<std::uint32_t>(position + 1);
    }
    bool same_top(Slot slot, std::uint32_t hash) const { return ((slot ^ hash) >> slot_bits_) == 0; }
    // The slot holding the key, or the free slot where it would go.
    std::size_t slot_of(const RowPaths& paths, std::string_view key, std::uint32_t hash) const;
    void grow_to(const RowPaths& paths, std::size_t slot_count);

    std::string bytes_;        // the texts of staged keys other than paths, back to back
    std::vector<Apart> apart_; // the rows whose key is in `bytes_`, by position
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    int slot_bits_ = 0;        // slots_.size() is 2^slot_bits_
    std::size_t count_ = 0;    // rows
};

// The key of a row: `normalize_path` of the entry's path with "/" and "\"
// swapped (`row_key_form`), so that the usual absolute POSIX path (no "\", no
// doubled leading or trailing "/") is its own key. Two paths have the same
// key exactly when they have the same normal form.
std::string row_key_of(std::string_view path);
// Whether a path is its own row key.
bool is_own_row_key(std::string_view path);
// The same form of a `normalize_path` or `path_key` text.
std::string row_key_form(std::string normal);

} // namespace vorna::core
