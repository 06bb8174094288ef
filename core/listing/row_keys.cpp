#include "core/listing/row_keys.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

#include "core/path/path.h"

namespace vorna::core {

namespace {

std::uint32_t hash_of(std::string_view key) {
    const std::size_t full = std::hash<std::string_view>{}(key);
    return static_cast<std::uint32_t>(full ^ (full >> 32));
}

constexpr std::size_t buffer_limit = std::numeric_limits<std::uint32_t>::max();

} // namespace

void RowKeys::clear() {
    // A large folder's keys are not kept alive by a small one's.
    bytes_ = std::string();
    rows_ = std::vector<Span>();
    slots_ = std::vector<Slot>();
    slot_bits_ = 0;
}

void RowKeys::reserve(std::size_t count, std::size_t bytes) {
    rows_.reserve(count);
    bytes_.reserve(std::min(bytes, buffer_limit));
    std::size_t wanted = 16;
    while (wanted < count * 2 && wanted < (std::size_t{1} << max_slot_bits))
        wanted *= 2;
    if (wanted > slots_.size()) grow_to(wanted);
}

RowKey RowKeys::stage(std::string_view key) {
    if (bytes_.size() + key.size() > buffer_limit || key.size() >= inside_size_limit) return RowKey{};
    const RowKey staged{.offset = static_cast<std::uint32_t>(bytes_.size()),
                        .size = static_cast<std::uint32_t>(key.size()),
                        .hash = hash_of(key),
                        .staged = true};
    bytes_.append(key);
    return staged;
}

RowKey RowKeys::stage_path(std::string_view path) {
    if (!is_own_row_key(path)) return stage(row_key_form(normalize_path(path)));
    if (!fits_outside(path)) return stage(path);
    return RowKey{.outside = path.data(),
                  .size = static_cast<std::uint32_t>(path.size()),
                  .hash = hash_of(path),
                  .staged = true};
}

void RowKeys::refer_to(std::size_t position, std::string_view text) {
    Span& span = rows_[position];
    if ((span.bits & outside_bit) == 0) return;
    if (fits_outside(text)) {
        span = outside_span(text.data(), static_cast<std::uint32_t>(text.size()));
        return;
    }
    // Its new home cannot be pointed at: the key is copied in. It fitted
    // outside before, so it is below 64 KiB, and only a buffer of 4 GiB
    // already would refuse it.
    const RowKey copied = stage(text);
    span = copied.staged ? span_of(copied) : Span{};
}

std::size_t RowKeys::slot_of(std::string_view key, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (;;) {
        const Slot slot = slots_[at];
        if (slot == 0 || (same_top(slot, hash) && key_at((slot & row_mask()) - 1) == key)) return at;
        at = (at + 1) & mask;
    }
}

void RowKeys::grow_to(std::size_t slot_count) {
    // The slots keep only the top bits of each hash: every key's is found
    // again from its text (a listing reserves its rows ahead, so this is
    // the rare table that grows row by row).
    slots_ = std::vector<Slot>();
    slots_.assign(slot_count, Slot{});
    slot_bits_ = std::countr_zero(slot_count);
    const std::size_t mask = slot_count - 1;
    for (std::size_t position = 0; position < rows_.size(); ++position) {
        const std::uint32_t hash = hash_of(key_at(position));
        std::size_t at = hash & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = slot_for(hash, position);
    }
}

bool RowKeys::add(std::string_view key) {
    const std::size_t before = bytes_.size();
    if (before + key.size() > buffer_limit) return false;
    if (add(stage(key))) return true;
    bytes_.resize(before); // a repeat leaves no bytes behind
    return false;
}

bool RowKeys::add_path(std::string_view path) {
    const std::size_t before = bytes_.size();
    if (add(stage_path(path))) return true;
    bytes_.resize(before);
    return false;
}

bool RowKeys::add(const RowKey& key) {
    if (!key.staged) return false;
    if ((rows_.size() + 1) * 2 > slots_.size()) {
        if (slot_bits_ >= max_slot_bits) return false;
        grow_to(std::max<std::size_t>(16, slots_.size() * 2));
    }
    const Span span = span_of(key);
    Slot& slot = slots_[slot_of(text_of(span), key.hash)];
    if (slot != 0) return false;
    slot = slot_for(key.hash, rows_.size());
    rows_.push_back(span);
    return true;
}

std::optional<std::size_t> RowKeys::position_of(std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    const Slot slot = slots_[slot_of(key, hash_of(key))];
    if (slot == 0) return std::nullopt;
    return (slot & row_mask()) - 1;
}

// An absolute POSIX path without a backslash, a doubled leading slash or a
// trailing slash only has its separators swapped by normalize_path.
bool is_own_row_key(std::string_view path) {
    return path.size() >= 2 && path[0] == '/' && path[1] != '/' && path.back() != '/' &&
           path.find('\\') == std::string_view::npos;
}

std::string row_key_form(std::string normal) {
    for (char& c : normal) {
        if (c == '/') {
            c = '\\';
        } else if (c == '\\') {
            c = '/';
        }
    }
    return normal;
}

std::string row_key_of(std::string_view path) {
    if (is_own_row_key(path)) return std::string(path);
    return row_key_form(normalize_path(path));
}

} // namespace vorna::core
