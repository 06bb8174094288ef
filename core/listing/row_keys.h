// The keys of a listing's entry rows in row order, with a lookup from a key
// to its row. A key that is its path's own text is read from the path the
// caller keeps; other key texts sit in one buffer, and the lookup is one flat
// table of row numbers, so a folder of a hundred thousand rows costs three
// allocations here, not one heap string per key, and no copy of its paths.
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

namespace vorna::core {

// A key staged (see `RowKeys::stage_path`) that is not yet a row: in the
// table's buffer, or the caller's path itself (`outside`); `staged` is false
// when the buffer had no room.
struct RowKey {
    const char* outside = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t hash = 0;
    bool staged = false;
};

// Hashes std::string and std::string_view alike, so sets of keys can be
// asked with a view into the table's buffer without a copy.
struct KeyTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class RowKeys {
  public:
    // The keys in row order; valid until the table changes.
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
            iterator(const RowKeys* keys, std::size_t at) : keys_(keys), at_(at) {}
            std::string_view operator*() const { return keys_->key_at(at_); }
            std::string_view operator[](difference_type n) const { return keys_->key_at(at_ + n); }
            iterator& operator++() { ++at_; return *this; }
            iterator operator++(int) { iterator before = *this; ++at_; return before; }
            iterator& operator--() { --at_; return *this; }
            iterator operator--(int) { iterator before = *this; --at_; return before; }
            iterator& operator+=(difference_type n) { at_ += n; return *this; }
            iterator& operator-=(difference_type n) { at_ -= n; return *this; }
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
            std::size_t at_ = 0;
        };

        using const_iterator = iterator;
        using value_type = std::string_view;
        explicit List(const RowKeys& keys) : keys_(&keys) {}
        std::size_t size() const { return keys_->size(); }
        bool empty() const { return size() == 0; }
        std::string_view operator[](std::size_t position) const { return keys_->key_at(position); }
        std::string_view front() const { return keys_->key_at(0); }
        std::string_view back() const { return keys_->key_at(size() - 1); }
        iterator begin() const { return {keys_, 0}; }
        iterator end() const { return {keys_, size()}; }
        friend bool operator==(const List& a, const std::vector<std::string>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end());
        }

      private:
        const RowKeys* keys_;
    };

    // Drops every key and gives back the memory.
    void clear();
    // Room for `count` keys of `bytes` bytes in all without growing.
    void reserve(std::size_t count, std::size_t bytes = 0);
    // Copies a key (as given) or the key of a path into the buffer; the
    // rows take them later, in any order, with `add`. A path that is its own
    // key is not copied: it must stay where it is, unchanged, for as long as
    // its row is in the table (or until `refer_to` moves the row elsewhere).
    RowKey stage(std::string_view key);
    RowKey stage_path(std::string_view path);
    // Appends the key as the next row; false (and nothing added) when a row
    // has it already, when the buffer would pass 4 GiB, or past a thousand
    // million rows.
    bool add(std::string_view key);
    bool add(const RowKey& key);
    // Stages the key of a path and adds it, leaving no bytes behind for a repeat.
    bool add_path(std::string_view path);
    // The text of a staged key; it moves when more keys are staged.
    std::string_view staged_text(const RowKey& key) const { return text_of(span_of(key)); }
    // For a copy of the table beside a copy of its paths: the row at
    // `position`, when its key is read from a path, reads it from `text` (the
    // same key held elsewhere) from now on.
    void refer_to(std::size_t position, std::string_view text);
    // Starts loading the slot a key of this hash looks at first, for a
    // caller that adds many keys made ahead (each slot is far from the last).
    void prefetch(std::uint32_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
    std::optional<std::size_t> position_of(std::string_view key) const;
    bool contains(std::string_view key) const { return position_of(key).has_value(); }
    List in_order() const { return List(*this); }
    std::size_t size() const { return rows_.size(); }
    std::string_view key_at(std::size_t position) const { return text_of(rows_[position]); }

  private:
    // Where a row's key is, in eight bytes: the top bit set, in the caller's
    // path (its address in the low 47 bits, as user space addresses are, and
    // its size below 64 KiB in the 16 above); clear, in `bytes_` (its offset
    // in the low 32 bits, its size below 2 GiB in the 31 above). A path that
    // does not fit is copied into `bytes_` instead.
    struct Span {
        std::uint64_t bits = 0;
    };
    static constexpr std::uint64_t outside_bit = std::uint64_t{1} << 63;
    static constexpr int address_bits = 47;
    static constexpr std::uint64_t outside_size_limit = std::uint64_t{1} << 16;
    static constexpr std::uint64_t inside_size_limit = std::uint64_t{1} << 31;
    static bool fits_outside(std::string_view text) {
        return text.size() < outside_size_limit && (reinterpret_cast<std::uintptr_t>(text.data()) >> address_bits) == 0;
    }
    static Span outside_span(const char* data, std::uint32_t size) {
        return Span{outside_bit | (std::uint64_t{size} << address_bits) | reinterpret_cast<std::uintptr_t>(data)};
    }
    static Span span_of(const RowKey& key) {
        if (key.outside != nullptr) return outside_span(key.outside, key.size);
        return Span{(std::uint64_t{key.size} << 32) | key.offset};
    }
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
    std::string_view text_of(Span span) const {
        if ((span.bits & outside_bit) != 0) {
            constexpr std::uint64_t address_mask = (std::uint64_t{1} << address_bits) - 1;
            return {reinterpret_cast<const char*>(span.bits & address_mask),
                    static_cast<std::size_t>((span.bits >> address_bits) & (outside_size_limit - 1))};
        }
        return std::string_view(bytes_).substr(span.bits & 0xffff'ffffU, (span.bits >> 32) & (inside_size_limit - 1));
    }
    // The slot holding the key, or the free slot where it would go.
    std::size_t slot_of(std::string_view key, std::uint32_t hash) const;
    void grow_to(std::size_t slot_count);

    std::string bytes_;      // the texts of staged keys other than paths, back to back
    std::vector<Span> rows_; // each row's key, in `bytes_` or in its path
    std::vector<Slot> slots_; // a power of two in size, at most half full
    int slot_bits_ = 0;       // slots_.size() is 2^slot_bits_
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
