#include "core/listing/row_keys.h"

#include <algorithm>
#include <functional>

#include "core/path/path.h"

namespace vorna::core {

namespace {

std::uint32_t hash_of(std::string_view key) {
    const std::size_t full = std::hash<std::string_view>{}(key);
    return static_cast<std::uint32_t>(full ^ (full >> 32));
}

} // namespace

void RowKeys::clear() {
    keys_.clear();
    std::fill(slots_.begin(), slots_.end(), Slot{});
}

void RowKeys::reserve(std::size_t count) {
    keys_.reserve(count);
    std::size_t wanted = 16;
    while (wanted < count * 2)
        wanted *= 2;
    if (wanted > slots_.size()) grow_to(wanted);
}

std::size_t RowKeys::slot_of(std::string_view key, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (;;) {
        const Slot& slot = slots_[at];
        if (slot.row == 0 || (slot.hash == hash && keys_[slot.row - 1] == key)) return at;
        at = (at + 1) & mask;
    }
}

void RowKeys::grow_to(std::size_t slot_count) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slot_count, Slot{});
    const std::size_t mask = slot_count - 1;
    for (const Slot& slot : old) {
        if (slot.row == 0) continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].row != 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

bool RowKeys::add(std::string key) {
    const std::uint32_t hash = hash_of(key);
    return add(RowKey{.text = std::move(key), .hash = hash});
}

bool RowKeys::add(RowKey key) {
    if ((keys_.size() + 1) * 2 > slots_.size()) grow_to(std::max<std::size_t>(16, slots_.size() * 2));
    Slot& slot = slots_[slot_of(key.text, key.hash)];
    if (slot.row != 0) return false;
    keys_.push_back(std::move(key.text));
    slot = Slot{.hash = key.hash, .row = static_cast<std::uint32_t>(keys_.size())};
    return true;
}

std::optional<std::size_t> RowKeys::position_of(std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    const Slot& slot = slots_[slot_of(key, hash_of(key))];
    if (slot.row == 0) return std::nullopt;
    return slot.row - 1;
}

std::string row_key_of(std::string_view path) {
    // An absolute POSIX path without a backslash, a doubled leading slash
    // or a trailing slash only has its separators swapped by normalize_path.
    if (path.size() < 2 || path[0] != '/' || path[1] == '/' || path.back() == '/' ||
        path.find('\\') != std::string_view::npos) {
        return normalize_path(path);
    }
    std::string key(path);
    for (char& c : key)
        c = c == '/' ? '\\' : c;
    return key;
}

RowKey make_row_key(std::string_view path) {
    RowKey key{.text = row_key_of(path)};
    key.hash = hash_of(key.text);
    return key;
}

} // namespace vorna::core
