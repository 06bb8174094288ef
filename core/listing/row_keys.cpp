#include "core/listing/row_keys.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "base/text_hash.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

std::uint32_t hash_of(std::string_view key) {
    const std::uint64_t full = base::text_hash(key);
    return static_cast<std::uint32_t>(full ^ (full >> 32));
}

constexpr std::size_t buffer_limit = std::numeric_limits<std::uint32_t>::max();

} // namespace

void RowKeys::clear() {
    // A large folder's keys are not kept alive by a small one's.
    bytes_ = std::string();
    apart_ = std::vector<Apart>();
    slots_ = std::vector<Slot>();
    slot_bits_ = 0;
    count_ = 0;
}

void RowKeys::reserve(const RowPaths& paths, std::size_t count, std::size_t bytes) {
    bytes_.reserve(std::min(bytes, buffer_limit));
    std::size_t wanted = 16;
    while (wanted < count * 2 && wanted < (std::size_t{1} << max_slot_bits))
        wanted *= 2;
    if (wanted > slots_.size()) grow_to(paths, wanted);
}

RowKey RowKeys::stage(std::string_view key) {
    if (bytes_.size() + key.size() > buffer_limit) return RowKey{};
    const RowKey staged{.offset = static_cast<std::uint32_t>(bytes_.size()),
                        .size = static_cast<std::uint32_t>(key.size()),
                        .hash = hash_of(key),
                        .staged = true};
    bytes_.append(key);
    return staged;
}

RowKey RowKeys::stage_path(std::string_view path) {
    if (!is_own_row_key(path)) return stage(row_key_form(normalize_path(path)));
    if (path.size() > buffer_limit) return RowKey{};
    return RowKey{
        .outside = path.data(), .size = static_cast<std::uint32_t>(path.size()), .hash = hash_of(path), .staged = true};
}

const RowKeys::Apart* RowKeys::apart_at(std::size_t position) const {
    const auto found = std::ranges::lower_bound(apart_, position, {}, &Apart::position);
    return found != apart_.end() && found->position == position ? &*found : nullptr;
}

std::size_t RowKeys::slot_of(const RowPaths& paths, std::string_view key, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (;;) {
        const Slot slot = slots_[at];
        if (slot == 0 || (same_top(slot, hash) && key_at(paths, (slot & row_mask()) - 1) == key)) return at;
        at = (at + 1) & mask;
    }
}

void RowKeys::grow_to(const RowPaths& paths, std::size_t slot_count) {
    // The slots keep only the top bits of each hash: every key's is found
    // again from its text (a listing reserves its rows ahead, so this is
    // the rare table that grows row by row).
    slots_ = std::vector<Slot>();
    slots_.assign(slot_count, Slot{});
    slot_bits_ = std::countr_zero(slot_count);
    const std::size_t mask = slot_count - 1;
    for (std::size_t position = 0; position < count_; ++position) {
        const std::uint32_t hash = hash_of(key_at(paths, position));
        std::size_t at = hash & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = slot_for(hash, position);
    }
}

bool RowKeys::add(const RowPaths& paths, std::string_view key) {
    const std::size_t before = bytes_.size();
    if (before + key.size() > buffer_limit) return false;
    if (add(paths, stage(key))) return true;
    bytes_.resize(before); // a repeat leaves no bytes behind
    return false;
}

bool RowKeys::add_path(const RowPaths& paths, std::string_view path) {
    const std::size_t before = bytes_.size();
    if (add(paths, stage_path(path))) return true;
    bytes_.resize(before);
    return false;
}

bool RowKeys::add(const RowPaths& paths, const RowKey& key) {
    if (!key.staged) return false;
    if ((count_ + 1) * 2 > slots_.size()) {
        if (slot_bits_ >= max_slot_bits) return false;
        grow_to(paths, std::max<std::size_t>(16, slots_.size() * 2));
    }
    Slot& slot = slots_[slot_of(paths, staged_text(key), key.hash)];
    if (slot != 0) return false;
    slot = slot_for(key.hash, count_);
    if (key.outside == nullptr)
        apart_.push_back(Apart{.position = static_cast<std::uint32_t>(count_), .offset = key.offset, .size = key.size});
    ++count_;
    return true;
}

std::optional<std::size_t> RowKeys::position_of(const RowPaths& paths, std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    const Slot slot = slots_[slot_of(paths, key, hash_of(key))];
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
