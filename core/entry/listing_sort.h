#pragma once
// The order of a listing: folders first, then by one column in either
// direction with missing values last, ties by the natural order of the title.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/entry/column_kind.h"
#include "core/entry/entry.h"

namespace vorna::core {

// The tag names of items, keyed by `path_key` of the item's path.
using TagsByPathKey = std::unordered_map<std::string, std::vector<std::string>>;

// Runs work(item) for every item below `count`, maybe on several threads at
// once, and returns once every call has returned; the calls of different
// items touch different data. Empty: the caller's own thread runs them in turn.
using SpreadWork = std::function<void(std::size_t count, const std::function<void(std::size_t item)>& work)>;

// The natural keys of a list of texts, made a block of texts at a time, each
// block on one thread, and then, once every block is keyed, the texts'
// ranks in natural order. `natural_ranks` keys and ranks its distinct texts
// so; a listing's titles are keyed and ranked so while the listing's
// metadata is still being read, and its first sort then folds and compares
// none of them (they serve the entries they were made for, in that order,
// unchanged; keys left unranked send the sort the usual way).
class NaturalKeys {
public:
    // For `count` texts in blocks of `block`, a power of two; `reserve(b)`
    // bytes are kept for block b's keys (none is longer than three times its
    // text), reserved here, on the calling thread, so that they are allocated
    // in the heap that frees them.
    NaturalKeys(std::size_t count, std::size_t block, const std::function<std::size_t(std::size_t b)>& reserve);
    // On one thread a block: keys block b's texts, text_of giving each.
    void make_block(std::size_t b, const std::function<std::string_view(std::size_t index)>& text_of);
    std::size_t size() const { return count_; }

    // Once every block is keyed: each text's rank, its place in natural order
    // among the distinct texts (equal texts share one), text_of giving a text
    // again where two keys are equal. With `distinct`, the caller knows no two
    // texts are equal, and each rank is the text's position. The sort runs on
    // the threads `spread` gives.
    void rank(const std::function<std::string_view(std::size_t index)>& text_of, bool distinct,
              const SpreadWork& spread = {});
    bool ranked() const { return ranks_ != nullptr; }
    std::uint32_t rank_of(std::size_t index) const { return ranks_[index]; }
    // Once ranked: whether every text has a rank of its own, and the texts'
    // indices in natural order (equal texts in no particular order).
    bool ranks_distinct() const { return ranks_distinct_; }
    std::span<const std::uint32_t> natural_order() const { return {order_.get(), count_}; }
    // Whether a text keyed was empty.
    bool any_empty_text() const { return any_empty_text_.load(std::memory_order_relaxed); }

private:
    // One text's key: its first 24 bytes as three big-endian words (zeros
    // past its end), its length and where its bytes are.
    struct Record {
        std::uint64_t head;
        std::uint64_t next;
        std::uint64_t third;
        std::uint32_t start; // in its block's buffer
        std::uint32_t length;
    };
    // Followed by at least 24 readable bytes.
    const char* key_of(std::size_t index) const {
        return buffers_[index >> block_shift_].data() + records_[index].start;
    }

    std::size_t count_;
    std::size_t block_;
    int block_shift_;
    std::vector<std::string> buffers_;
    std::unique_ptr<Record[]> records_; // each written by its block
    std::unique_ptr<std::uint32_t[]> ranks_;
    std::unique_ptr<std::uint32_t[]> order_;
    bool ranks_distinct_ = true;
    std::atomic<bool> any_empty_text_{false};

};

// A level of a listing with the keys made for its titles.
struct KeyedTitles {
    const NaturalKeys& keys;
    std::span<const Entry> entries; // the entries the keys were made for
};

// Sorts in place and stably; `ascending` false reverses the column's values
// but never the folders-first rule, the place of missing values or the title
// tie-break.
void sort_entries(std::vector<Entry>& entries, ColumnKind column, bool ascending, const TagsByPathKey& tags);

// The same order over pointers to entries, so that no entry is moved. The
// texts' natural keys are made and sorted on the threads `spread` gives.
// With `titles`, the ranks of the entries' titles made ahead serve when they
// were made (each entry is one of `titles->entries`).
void sort_entry_refs(std::vector<const Entry*>& entries, ColumnKind column, bool ascending, const TagsByPathKey& tags,
                     const SpreadWork& spread = {}, const KeyedTitles* titles = nullptr);

// The position of each text among the distinct texts in natural order (equal
// texts share a rank; an absent text gets 0). Each distinct text is folded once.
// The ranks follow `natural_compare`, whether or not the work is spread.
std::vector<std::uint32_t> natural_ranks(std::span<const std::optional<std::string_view>> texts,
                                         const SpreadWork& spread = {});

// Two entries of one folder inside an archive: folders first, then the
// lower-cased last path components byte by byte.
std::strong_ordering archive_entry_order(std::string_view path_a, bool folder_a, std::string_view path_b,
                                         bool folder_b);

// Raw bytes, byte by byte, the shorter first.
std::strong_ordering name_bytes_order(std::string_view a, std::string_view b);

// Like `name_bytes_order` after decoding each name as UTF-8 with every
// invalid sequence replaced by U+FFFD.
std::strong_ordering lossy_name_order(std::string_view a, std::string_view b);

}  // namespace vorna::core
