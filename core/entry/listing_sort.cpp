#include "core/entry/listing_sort.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/text_hash.h"

#include "core/naming/natural_order.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/text/kind_names.h"

namespace vorna::core {
namespace {

// Texts are keyed, and their keys sorted, in blocks of this many, each block
// on one thread when the work is spread.
constexpr std::size_t block_texts = 4096;

enum class ValueTag : std::uint8_t { missing = 0, number = 1, text = 2 };

// What one entry is compared by; built once per sort so that comparing two
// entries touches only small integers and floats.
struct CompareKey {
    ValueTag tag = ValueTag::missing;
    bool folder = false;
    std::uint32_t rank = 0;
    std::uint32_t title_rank = 0;
    double number = 0;
};

std::optional<double> finite_time(const std::optional<double>& time) {
    if (time && std::isfinite(*time)) return time;
    return std::nullopt;
}

std::optional<std::string_view> non_empty(const OptionalText& text) {
    if (text && !text->empty()) return std::string_view(*text);
    return std::nullopt;
}

std::optional<std::string> joined_tags(const Entry& entry, const TagsByPathKey& tags) {
    if (tags.empty()) return std::nullopt;
    const auto found = tags.find(path_key(entry.path));
    if (found == tags.end()) return std::nullopt;
    std::vector<std::string> names = found->second;
    if (names.size() >= 2) {
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) { return natural_compare(a, b) < 0; });
    }
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    if (joined.empty()) return std::nullopt;
    return joined;
}

std::optional<double> number_value(const Entry& entry, ColumnKind column) {
    switch (column) {
        case ColumnKind::modified: return finite_time(entry.modified);
        case ColumnKind::size:
            if (entry.size) return static_cast<double>(*entry.size);
            return std::nullopt;
        case ColumnKind::created: return finite_time(entry.created);
        case ColumnKind::lastUsed: return finite_time(entry.last_used);
        case ColumnKind::added: return finite_time(entry.added());
        default: return std::nullopt;
    }
}

// A finite number as an integer of the same order; both zeros are one value.
std::uint64_t number_order(double number) {
    const auto bits = std::bit_cast<std::uint64_t>(number == 0 ? 0.0 : number);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

bool is_text_column(ColumnKind column) {
    return column == ColumnKind::name || column == ColumnKind::kind || column == ColumnKind::version ||
           column == ColumnKind::description || column == ColumnKind::tags;
}

// The text value of every text column but the name, whose value is the
// title (missing when empty), which the sort reads for every entry anyway.
std::optional<std::string_view> text_value(const Entry& entry, ColumnKind column, const std::string& made_text,
                                           bool has_made) {
    switch (column) {
        case ColumnKind::version: return non_empty(entry.version());
        case ColumnKind::description: return non_empty(entry.description());
        case ColumnKind::kind:
        case ColumnKind::tags:
            if (!has_made) return std::nullopt;
            return std::string_view(made_text);
        default: return std::nullopt;
    }
}

// An array of `count` plain values, left unset.
template <typename T> std::unique_ptr<T[]> unset_array(std::size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T>);
    return std::unique_ptr<T[]>(new T[count]);
}

std::strong_ordering code_point_order(std::string_view a, std::string_view b) {
    const std::vector<char32_t> x = to_code_points(a);
    const std::vector<char32_t> y = to_code_points(b);
    return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
}

// The key's eight bytes from `at` on, big-endian, those past its end
// (`left` bytes remain) read as zeros. A word of eight bytes can be read
// anywhere in a key's first 24 bytes, whatever its length.
std::uint64_t word_at(const char* at, std::size_t left) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
    return left >= 8 ? word : word & ~(~std::uint64_t{0} >> (8 * left));
}

// The records the sort moves are small and carry the key's first 24
// bytes, which decide most comparisons without reaching the buffer
// (eight were too few: names of a folder often share a first word or a
// date; sixteen still left the names that share two words to the
// buffer, and 32 saved little more for a larger record).
struct Keyed {
    std::uint64_t head;  // the key's first bytes, big-endian, zero-padded
    std::uint64_t next;  // the eight after them, the same way
    std::uint64_t third; // and the eight after those
    std::uint32_t index; // of the text keyed
};

// A text's key (followed by at least 24 readable bytes) and its length.
struct KeyOf {
    const char* key;
    std::size_t length;
};

// The natural order of two records, key_of(index) giving the rest of each:
// past the first 24 bytes, the keys' further words (from the third again,
// which the loop's end rules then judge), the shorter key first when one is
// a prefix of the other, then the texts' bytes, text_of(index) giving each
// text (only two equal keys need them); equal texts are neither before the
// other.
template <typename KeyOfIndex, typename TextOfIndex> auto natural_before(KeyOfIndex key_of, TextOfIndex text_of) {
    return [key_of, text_of](const Keyed& a, const Keyed& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.next != b.next) return a.next < b.next;
        if (a.third != b.third) return a.third < b.third;
        const KeyOf x = key_of(a.index);
        const KeyOf y = key_of(b.index);
        for (std::size_t at = 16;; at += 8) {
            const std::size_t left_a = x.length > at ? x.length - at : 0;
            const std::size_t left_b = y.length > at ? y.length - at : 0;
            const std::uint64_t word_a = word_at(x.key + at, left_a);
            const std::uint64_t word_b = word_at(y.key + at, left_b);
            if (word_a != word_b) return word_a < word_b;
            if (left_a <= 8 || left_b <= 8) {
                // Equal so far, zeros read past an end included: the shorter
                // key is the other's start (keys of under sixteen bytes have
                // no remainder to tell them apart, so whole lengths decide).
                if (x.length != y.length) return x.length < y.length;
                return text_of(a.index) < text_of(b.index);
            }
        }
    };
}

// Runs work over items on the threads `spread` gives when spreading, else in turn here.
SpreadWork runner(const SpreadWork& spread, bool spreading) {
    return [&spread, spreading](std::size_t items, const std::function<void(std::size_t)>& work) {
        if (spreading) {
            spread(items, work);
        } else {
            for (std::size_t item = 0; item < items; ++item) work(item);
        }
    };
}

// The records keyed_of(0 .. count-1) gives, sorted by `before`, unstably,
// in `groups` pieces run by `run`.
template <typename KeyedOf, typename Before>
std::unique_ptr<Keyed[]> sort_keyed(std::size_t count, const KeyedOf& keyed_of, const Before& before,
                                    std::size_t groups, const SpreadWork& run) {
    auto keyed = unset_array<Keyed>(count);
    // Many keys go first, in one counting pass, into buckets by their first
    // bits (two to four keys a bucket, up to the first two bytes), and then
    // each bucket is sorted: the buckets take a few of the seventeen or so
    // comparisons a key off a sort of 100,000. The buckets are sorted apart,
    // in groups of about equal size when the work is spread. Each record is
    // made in its bucket's place, so that no second array of them is filled.
    const int bucket_bits = std::min(16, static_cast<int>(std::bit_width(count)) - 2);
    if (bucket_bits < 10) {
        for (std::size_t d = 0; d < count; ++d) keyed[d] = keyed_of(d);
        std::sort(keyed.get(), keyed.get() + count, before);
        return keyed;
    }
    const auto bucket_of = [bucket_bits](std::uint64_t head) { return static_cast<std::size_t>(head >> (64 - bucket_bits)); };
    std::vector<std::uint32_t> ends(std::size_t{1} << bucket_bits, 0);
    for (std::size_t d = 0; d < count; ++d) ++ends[bucket_of(keyed_of(d).head)];
    std::uint32_t sum = 0;
    for (std::uint32_t& end : ends) sum += std::exchange(end, sum);
    for (std::size_t d = 0; d < count; ++d) {
        const Keyed made = keyed_of(d);
        keyed[ends[bucket_of(made.head)]++] = made;
    }
    // Groups of whole buckets, each ending where its share of the keys is
    // reached.
    std::vector<std::size_t> group_ends; // in buckets
    for (std::size_t bucket = 0; bucket < ends.size(); ++bucket) {
        if (ends[bucket] >= (group_ends.size() + 1) * count / groups) group_ends.push_back(bucket + 1);
    }
    if (group_ends.empty() || group_ends.back() != ends.size()) group_ends.push_back(ends.size());
    run(group_ends.size(), [&](std::size_t g) {
        std::uint32_t from = 0;
        std::size_t bucket = 0;
        if (g > 0) {
            bucket = group_ends[g - 1];
            from = ends[bucket - 1];
        }
        for (; bucket < group_ends[g]; ++bucket) {
            const std::uint32_t end = ends[bucket];
            if (end - from > 1) std::sort(keyed.get() + from, keyed.get() + end, before);
            from = end;
        }
    });
    return keyed;
}

// The title ranks of `entries` from the ranks made ahead for the level they
// are entries of, or none when those were not made. Ranks of all the level's
// titles order any of them: a sort of some (the hidden ones left out, say)
// takes theirs as they are, gaps and all.
std::optional<std::vector<std::uint32_t>> keyed_title_ranks(const std::vector<const Entry*>& entries,
                                                            const KeyedTitles& made) {
    if (!made.keys.ranked() || made.keys.size() != made.entries.size()) return std::nullopt;
    const std::size_t count = entries.size();
    std::vector<std::uint32_t> ranks(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(entries[i] - made.entries.data());
        if (index >= made.keys.size()) return std::nullopt;
        ranks[i] = made.keys.rank_of(index);
    }
    return ranks;
}

// By name, when the level's titles were ranked as it was read, each with a
// rank of its own and none empty: the order is the titles' natural order,
// folders first, so the entries are taken in it, with no key built for them.
// False, touching nothing, where that does not hold.
bool in_title_order(std::vector<const Entry*>& entries, bool ascending, const KeyedTitles& made) {
    const NaturalKeys& keys = made.keys;
    const std::size_t level = made.entries.size();
    if (!keys.ranked() || !keys.ranks_distinct() || keys.any_empty_text() || keys.size() != level) return false;
    // What each entry of the level is here: 0 not sorted, 1 a folder, 2 a
    // file. Small enough to stay in the cache while the order is walked.
    std::vector<std::uint8_t> group(level, 0);
    for (const Entry* entry : entries) {
        const auto index = static_cast<std::size_t>(entry - made.entries.data());
        if (index >= level) return false;
        group[index] = entry->is_file ? 2 : 1;
    }
    const std::span<const std::uint32_t> order = keys.natural_order();
    std::vector<const Entry*> sorted;
    sorted.reserve(entries.size());
    for (const std::uint8_t wanted : {std::uint8_t{1}, std::uint8_t{2}}) {
        for (std::size_t k = 0; k < level; ++k) {
            const std::uint32_t index = order[ascending ? k : level - 1 - k];
            if (group[index] == wanted) sorted.push_back(&made.entries[index]);
        }
    }
    entries.swap(sorted);
    return true;
}

}  // namespace

NaturalKeys::NaturalKeys(std::size_t count, std::size_t block, const std::function<std::size_t(std::size_t b)>& reserve)
    : count_(count), block_(block), block_shift_(std::countr_zero(block)), buffers_((count + block - 1) / block),
      records_(new Record[count]) {
    // A record finds its block by a shift.
    assert(std::has_single_bit(block));
    // Making a key asks for sixteen bytes more than it takes; 24 bytes of
    // zeros end each buffer.
    for (std::size_t b = 0; b < buffers_.size(); ++b) buffers_[b].reserve(reserve(b) + 16 + 24);
}

void NaturalKeys::make_block(std::size_t b, const std::function<std::string_view(std::size_t index)>& text_of) {
    std::string& keys = buffers_[b];
    const std::size_t first = b * block_;
    const std::size_t last = std::min(count_, first + block_);
    // Offsets while the keys are made (a text folded by the full rules may
    // outgrow the room reserved, and the buffer move), then the words.
    for (std::size_t i = first; i < last; ++i) {
        Record& record = records_[i];
        record.start = static_cast<std::uint32_t>(keys.size());
        const std::string_view text = text_of(i);
        if (text.empty()) [[unlikely]]
            any_empty_text_.store(true, std::memory_order_relaxed);
        append_natural_key(text, keys);
        record.length = static_cast<std::uint32_t>(keys.size() - record.start);
    }
    keys.append(24, '\0');
    for (std::size_t i = first; i < last; ++i) {
        Record& record = records_[i];
        const char* const key = keys.data() + record.start;
        const std::size_t length = record.length;
        record.head = word_at(key, length);
        record.next = word_at(key + 8, length > 8 ? length - 8 : 0);
        record.third = word_at(key + 16, length > 16 ? length - 16 : 0);
    }
}

void NaturalKeys::rank(const std::function<std::string_view(std::size_t index)>& text_of, bool distinct,
                       const SpreadWork& spread) {
    const std::size_t count = count_;
    // Spread only where the sort takes long enough to be worth a hand-over.
    const bool spreading = spread && count >= 2 * block_texts;
    const SpreadWork run = runner(spread, spreading);
    // Equal texts are neither before the other, and no order among them is
    // kept: they share a rank.
    const auto before = natural_before(
        [&](std::uint32_t i) {
            const Record& record = records_[i];
            return KeyOf{key_of(i), record.length};
        },
        [&](std::uint32_t i) { return text_of(i); });
    const auto keyed_of = [&](std::size_t i) {
        const Record& record = records_[i];
        return Keyed{record.head, record.next, record.third, static_cast<std::uint32_t>(i)};
    };
    const auto keyed = sort_keyed(count, keyed_of, before, spreading ? 4 * ((count + block_texts - 1) / block_texts) : 1, run);
    ranks_ = unset_array<std::uint32_t>(count);
    order_ = unset_array<std::uint32_t>(count);
    std::uint32_t rank = 0;
    for (std::size_t position = 0; position < count; ++position) {
        if (distinct) {
            rank = static_cast<std::uint32_t>(position);
        } else if (position > 0) {
            if (before(keyed[position - 1], keyed[position])) {
                ++rank;
            } else {
                ranks_distinct_ = false;
            }
        }
        ranks_[keyed[position].index] = rank;
        order_[position] = keyed[position].index;
    }
}

std::vector<std::uint32_t> natural_ranks(std::span<const std::optional<std::string_view>> texts,
                                         const SpreadWork& spread) {
    // Distinct texts in order of first appearance, each element pointing at
    // its own (in `ranks`, until the ranks replace them), found through one
    // flat table of slots (no node per text). A slot holds the distinct
    // text's place (plus one; 0 is empty) and, above it, the low half of its
    // hash, so that a probe past another text compares two numbers, not texts.
    std::vector<std::string_view> distinct;
    distinct.reserve(texts.size());
    std::vector<std::uint32_t> ranks(texts.size(), 0);
    {
        int slot_bits = 4;
        while ((std::size_t{1} << slot_bits) < texts.size() * 2) ++slot_bits;
        const std::size_t mask = (std::size_t{1} << slot_bits) - 1;
        std::vector<std::uint64_t> slots(mask + 1, 0);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (!texts[i]) continue;
            const std::string_view text = *texts[i];
            const std::uint64_t hash = base::text_hash(text);
            const std::uint64_t tag = hash << 32;
            std::size_t slot = static_cast<std::size_t>(hash >> (64 - slot_bits));
            for (;; slot = (slot + 1) & mask) {
                const std::uint64_t held = slots[slot];
                if (held == 0) {
                    distinct.push_back(text);
                    slots[slot] = tag | distinct.size();
                    ranks[i] = static_cast<std::uint32_t>(distinct.size() - 1);
                    break;
                }
                if ((held >> 32) << 32 == tag && distinct[(held & 0xFFFFFFFF) - 1] == text) {
                    ranks[i] = static_cast<std::uint32_t>((held & 0xFFFFFFFF) - 1);
                    break;
                }
            }
        }
    }

    // Each distinct text's natural key is made once, into the buffer of its
    // block of consecutive distinct texts: blocks are keyed apart, on several
    // threads when the caller spreads the work.
    const std::size_t count = distinct.size();
    const std::size_t blocks = (count + block_texts - 1) / block_texts;
    // Spread only where the keys take long enough to be worth a hand-over.
    const bool spreading = spread && count >= 2 * block_texts;
    const SpreadWork run = runner(spread, spreading);
    NaturalKeys made(count, block_texts, [&](std::size_t b) {
        std::size_t bytes = 0;
        for (std::size_t d = b * block_texts; d < std::min(count, (b + 1) * block_texts); ++d)
            bytes += 3 * distinct[d].size();
        return bytes;
    });
    const auto text_of = [&](std::size_t d) { return distinct[d]; };
    run(blocks, [&](std::size_t b) { made.make_block(b, text_of); });
    made.rank(text_of, true, spread);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i]) ranks[i] = made.rank_of(ranks[i]);
    }
    return ranks;
}

void sort_entry_refs(std::vector<const Entry*>& entries, ColumnKind column, bool ascending, const TagsByPathKey& tags,
                     const SpreadWork& spread, const KeyedTitles* made_titles) {
    const std::size_t n = entries.size();
    if (n < 2) return;
    if (column == ColumnKind::name && made_titles != nullptr && in_title_order(entries, ascending, *made_titles)) return;

    std::vector<CompareKey> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i].folder = !entries[i]->is_file;
    // The titles' ranks made as the level was read serve when there are any;
    // else the titles are ranked here.
    std::optional<std::vector<std::uint32_t>> keyed_ranks;
    if (made_titles != nullptr) keyed_ranks = keyed_title_ranks(entries, *made_titles);
    const bool no_empty_title = keyed_ranks && !made_titles->keys.any_empty_text();
    std::vector<std::uint32_t> title_ranks;
    if (keyed_ranks) {
        title_ranks = std::move(*keyed_ranks);
    } else {
        std::vector<std::optional<std::string_view>> titles(n);
        for (std::size_t i = 0; i < n; ++i) titles[i] = entries[i]->title();
        title_ranks = natural_ranks(titles, spread);
    }
    for (std::size_t i = 0; i < n; ++i) keys[i].title_rank = title_ranks[i];

    if (is_text_column(column)) {
        // Tags and kind names are texts made for this sort; the other
        // columns' texts are the entries' own.
        std::vector<std::string> made_texts;
        std::vector<bool> has_made(n, false);
        if (column == ColumnKind::tags || column == ColumnKind::kind) {
            made_texts.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                std::optional<std::string> made = column == ColumnKind::tags
                                                      ? joined_tags(*entries[i], tags)
                                                      : kind_name_ko(entries[i]->kind_label, entries[i]->name());
                if (made && !made->empty()) {
                    made_texts[i] = std::move(*made);
                    has_made[i] = true;
                }
            }
        }
        if (column == ColumnKind::name) {
            // Name values are the titles (the empty one aside), and ranks
            // only order: the title ranks serve, saving a second fold of
            // every name.
            for (std::size_t i = 0; i < n; ++i) {
                if (!no_empty_title && entries[i]->title().empty()) continue;
                keys[i].tag = ValueTag::text;
                keys[i].rank = title_ranks[i];
            }
        } else {
            static const std::string no_text;
            std::vector<std::optional<std::string_view>> values(n);
            for (std::size_t i = 0; i < n; ++i) {
                values[i] = text_value(*entries[i], column, made_texts.empty() ? no_text : made_texts[i], has_made[i]);
            }
            const std::vector<std::uint32_t> value_ranks = natural_ranks(values, spread);
            for (std::size_t i = 0; i < n; ++i) {
                if (values[i]) {
                    keys[i].tag = ValueTag::text;
                    keys[i].rank = value_ranks[i];
                }
            }
        }
        // Every key field is now a small number, below the level's size (the
        // ranks made as a level was read are those of all its entries, gaps
        // and all, for a sort of some of them): the order is counting passes,
        // each stable, in place of a comparison sort: by title (for the name
        // column the value is the title, and entries with no value all share
        // the empty title, so that pass is not needed), then by value, then by
        // group.
        std::vector<std::uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
        std::vector<std::uint32_t> counts;
        std::vector<std::uint32_t> moved(n);
        const auto pass = [&](std::size_t buckets, const auto& bucket_of) {
            counts.assign(buckets + 1, 0);
            for (const std::uint32_t i : order) ++counts[bucket_of(i) + 1];
            for (std::size_t b = 1; b <= buckets; ++b) counts[b] += counts[b - 1];
            for (const std::uint32_t i : order) moved[counts[bucket_of(i)]++] = i;
            order.swap(moved);
        };
        if (column != ColumnKind::name) {
            std::uint32_t titles_count = 0;
            for (const CompareKey& key : keys) titles_count = std::max(titles_count, key.title_rank + 1);
            pass(titles_count, [&](std::uint32_t i) { return keys[i].title_rank; });
        }
        std::uint32_t values_count = 1;
        for (const CompareKey& key : keys) {
            if (key.tag == ValueTag::text) values_count = std::max(values_count, key.rank + 1);
        }
        pass(values_count, [&](std::uint32_t i) {
            const CompareKey& key = keys[i];
            if (key.tag == ValueTag::missing) return std::uint32_t{0};
            return ascending ? key.rank : values_count - 1 - key.rank;
        });
        // Folders before files, each with its missing values last.
        pass(4, [&](std::uint32_t i) {
            const CompareKey& key = keys[i];
            return std::uint32_t{(key.folder ? 0u : 2u) + (key.tag == ValueTag::missing ? 1u : 0u)};
        });
        std::vector<const Entry*> sorted(n);
        for (std::size_t i = 0; i < n; ++i) sorted[i] = entries[order[i]];
        entries.swap(sorted);
        return;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (const std::optional<double> number = number_value(*entries[i], column)) {
                keys[i].tag = ValueTag::number;
                keys[i].number = *number;
            }
        }
    }

    // Each entry's place as one record of plain integers compared field by
    // field, in the order of the rules above, its input position breaking
    // the last ties (so the order is stable) without a second look at the keys.
    struct Placed {
        std::uint64_t value; // the column's value as an ordered integer, reversed when descending
        std::uint32_t title_rank;
        std::uint32_t index;
        std::uint8_t group; // folders before files, each with its missing values last
    };
    std::vector<Placed> placed(n);
    for (std::size_t i = 0; i < n; ++i) {
        const CompareKey& key = keys[i];
        std::uint64_t value = 0;
        if (key.tag == ValueTag::number) value = number_order(key.number);
        if (key.tag == ValueTag::text) value = key.rank;
        if (!ascending && key.tag != ValueTag::missing) value = ~value;
        const auto group = static_cast<std::uint8_t>((key.folder ? 0 : 2) + (key.tag == ValueTag::missing ? 1 : 0));
        placed[i] = Placed{value, key.title_rank, static_cast<std::uint32_t>(i), group};
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.value != b.value) return a.value < b.value;
        if (a.title_rank != b.title_rank) return a.title_rank < b.title_rank;
        return a.index < b.index;
    });
    std::vector<const Entry*> sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = entries[placed[i].index];
    entries.swap(sorted);
}

void sort_entries(std::vector<Entry>& entries, ColumnKind column, bool ascending, const TagsByPathKey& tags) {
    const std::size_t n = entries.size();
    if (n < 2) return;
    std::vector<const Entry*> refs(n);
    for (std::size_t i = 0; i < n; ++i) refs[i] = &entries[i];
    sort_entry_refs(refs, column, ascending, tags);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::size_t>(refs[i] - entries.data());

    // Move the entries along the cycles of the permutation: each entry is
    // moved once, with no second list of these large records.
    std::vector<bool> placed(n, false);
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start]) continue;
        Entry held = std::move(entries[start]);
        std::size_t slot = start;
        while (order[slot] != start) {
            entries[slot] = std::move(entries[order[slot]]);
            placed[slot] = true;
            slot = order[slot];
        }
        entries[slot] = std::move(held);
        placed[slot] = true;
    }
}

std::strong_ordering archive_entry_order(std::string_view path_a, bool folder_a, std::string_view path_b,
                                         bool folder_b) {
    if (folder_a != folder_b) return folder_a ? std::strong_ordering::less : std::strong_ordering::greater;
    const auto last_part = [](std::string_view path) {
        const std::size_t slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    return name_bytes_order(lower_case(last_part(path_a)), lower_case(last_part(path_b)));
}

std::strong_ordering name_bytes_order(std::string_view a, std::string_view b) {
    const int c = a.compare(b);  // compares as unsigned bytes, then by length
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::strong_ordering lossy_name_order(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code-point order, so comparing the decoded code
    // points compares the bytes of the repaired texts.
    return code_point_order(a, b);
}

}  // namespace vorna::core
