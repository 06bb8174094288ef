#include "core/fs/folder_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "core/fs/parallel_items.h"
#include "core/naming/fold.h"
#include "core/path/path.h"
#include "core/text/kind_names.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

std::string listing_error_text(UiLanguage language, const FsError& error) {
    if (error.kind == ErrorKind::NotFound) return std::string(ui_text(language, text::folder_not_found));
    if (error.kind == ErrorKind::PermissionDenied) return std::string(ui_text(language, text::folder_open_denied));
    return fill_placeholders(ui_text(language, text::folder_unreadable_because), {{"error", error.display_text()}});
}

namespace {

// A file's kind label is its extension's alone: a listing works it out once
// for each extension it meets rather than once for each file. A
// direct-mapped table of the extensions of up to eight bytes, each packed
// into a word (no name holds a NUL, so zero bytes pad it unambiguously); a
// longer one, or one meeting another in its slot, is worked out as usual.
class FileKindLabels {
public:
    TextId of(std::string_view name) {
        constexpr std::size_t longest = 8;
        // No dot, or only a leading or trailing one: no extension.
        const std::string_view dotted = dotted_extension(name);
        if (dotted.empty()) return text::document_kind;
        const std::string_view extension = dotted.substr(1);
        if (extension.size() > longest) return kind_text_id(name, true);
        std::uint64_t packed = 0;
        for (std::size_t k = 0; k < extension.size(); ++k)
            packed |= std::uint64_t{static_cast<unsigned char>(extension[k])} << (8 * k);
        Slot& slot = slots_[(packed * 0x9E3779B97F4A7C15ULL) >> (64 - slot_bits)];
        if (slot.packed != packed) slot = Slot{packed, kind_text_id(name, true)};
        return slot.label;
    }

private:
    static constexpr int slot_bits = 8;
    struct Slot {
        std::uint64_t packed = 0; // 0: empty, as no extension packs to 0
        TextId label = 0;
    };
    std::array<Slot, std::size_t{1} << slot_bits> slots_{};
};

// With `keyed`, the titles' natural keys and ranks are made beside the metadata
// reads for the first sort; callers that do not sort the listing make none.
std::expected<FolderListing, std::string> read_folder_listing(UiLanguage language, const LocalFileSystem& fs,
                                                              std::string_view folder,
                                                              const KindLabelFn& kind_label, bool keyed) {
    std::vector<Entry> entries;
    std::shared_ptr<NaturalKeys> title_keys;
    // Entries whose kind the names alone do not tell (links, and entries the
    // folder's listing leaves untyped) take it and their label with the details.
    std::vector<std::size_t> kind_later;
    std::vector<std::size_t> vanished;
    // Each entry's path is the folder's prefix and the name.
    const std::string prefix = join_path(folder, "");
    const bool named_by_path = prefix.size() > 1 && prefix.front() == '/' && prefix.back() == '/';
    FileKindLabels file_labels;
    const auto label = [&](std::string_view name, bool is_file) {
        if (kind_label) return kind_label(name, is_file);
        return is_file ? file_labels.of(name) : kind_text_id(name, false);
    };
    // With the titles keyed, the threads that key them find the names that
    // are not UTF-8, each block's with its repaired text.
    std::vector<std::vector<std::pair<std::size_t, std::string>>> repaired_in_block;
    ListingVisit visit;
    // All that needs only the names, made while the metadata is read.
    visit.names = [&](std::span<const ListingName> names) {
        entries.reserve(names.size());
        for (const ListingName& listed : names) {
            const std::string_view name = listed.name;
            Entry& entry = entries.emplace_back();
            entry.path.reserve(prefix.size() + name.size());
            entry.path.append(prefix).append(name);
            entry.hidden = name.starts_with('.');
            // The entry is named by its bytes, which every operation uses; a
            // name that is not UTF-8 is shown with U+FFFD where a byte does
            // not read (found here unless the keys find it).
            if (!keyed && !base::is_valid_utf8(name)) entry.set_display_name(base::utf8_lossy(name));
            // A name is kept apart only when it is not the path's last part,
            // which it is after a "/" unless it holds one itself.
            if (!named_by_path || name.empty() || name.find('/') != std::string_view::npos)
                entry.set_name(std::string(name));
            if (!listed.kind || *listed.kind == FsItemKind::Link) {
                kind_later.push_back(entries.size() - 1);
                continue;
            }
            entry.is_file = *listed.kind != FsItemKind::Folder;
            entry.kind_label = label(name, entry.is_file);
        }
    };
    // For a listing that is sorted, its titles' natural keys, a block at a
    // time on the threads that read the metadata, while this thread makes
    // the entries, and then their ranks, so that its first sort compares no
    // text. An entry's title is its name, or for a name that is not UTF-8 its
    // repaired text, made where it is keyed.
    std::span<const ListingName> all_names;
    std::size_t key_block = 0;
    if (keyed) visit.blocks = [&](std::span<const ListingName> names, std::size_t block) {
        all_names = names;
        key_block = block;
        repaired_in_block.resize((names.size() + block - 1) / block);
        title_keys = std::make_shared<NaturalKeys>(names.size(), block, [&](std::size_t b) {
            // No key is longer than three times its text.
            std::size_t bytes = 0;
            for (std::size_t i = b * block; i < std::min(names.size(), (b + 1) * block); ++i)
                bytes += 3 * names[i].name.size();
            return bytes;
        });
    };
    if (keyed) visit.block = [&](std::size_t b, std::span<const ListingName> names) {
        const std::size_t first = b * key_block;
        auto& repaired = repaired_in_block[b];
        title_keys->make_block(b, [&](std::size_t index) -> std::string_view {
            const std::string_view name = names[index - first].name;
            if (base::is_valid_utf8(name)) [[likely]]
                return name;
            repaired.emplace_back(index, base::utf8_lossy(name));
            return repaired.back().second;
        });
    };
    if (keyed) visit.blocks_done = [&] {
        bool any_repaired = false;
        for (auto& repaired : repaired_in_block) {
            for (auto& [index, title] : repaired) entries[index].set_display_name(std::move(title));
            any_repaired = any_repaired || !repaired.empty();
        }
        const auto title_of = [&](std::size_t index) -> std::string_view {
            if (any_repaired) [[unlikely]]
                return entries[index].title();
            return all_names[index].name;
        };
        // A folder's names are distinct, but two repaired titles, or one and
        // a name, may be equal.
        title_keys->rank(title_of, false, spread_over_kept_threads());
    };
    std::size_t next_later = 0;
    visit.details = [&](std::size_t index, const ListingDetails* details) {
        const bool later = next_later < kind_later.size() && kind_later[next_later] == index;
        if (later) ++next_later;
        if (details == nullptr) {
            vanished.push_back(index);
            return;
        }
        Entry& entry = entries[index];
        bool is_file = true;
        OptionalSize size;
        switch (details->kind) {
        case FsItemKind::Folder: is_file = false; break;
        case FsItemKind::Link: {
            // The target decides whether the link can be entered; a dangling
            // link stays a file without size.
            struct stat target{};
            if (::stat(entry.path.c_str(), &target) == 0) {
                is_file = !S_ISDIR(target.st_mode);
                if (is_file) size = static_cast<std::uint64_t>(target.st_size);
            }
            break;
        }
        default: size = details->size; break;
        }
        if (later) entry.kind_label = label(entry.name(), is_file);
        entry.is_file = is_file;
        entry.hidden = entry.hidden || details->hidden;
        entry.size = size;
        entry.modified = details->modified;
        entry.created = details->created;
        entry.last_used = details->last_used;
    };
    if (auto listed = fs.read_dir_listing(folder, visit); !listed)
        return std::unexpected(listing_error_text(language, listed.error()));
    if (!vanished.empty()) {
        std::size_t kept = 0;
        std::size_t next_gone = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (next_gone < vanished.size() && vanished[next_gone] == i) {
                ++next_gone;
                continue;
            }
            if (kept != i) entries[kept] = std::move(entries[i]);
            ++kept;
        }
        entries.resize(kept);
        title_keys.reset();
    }
    return FolderListing{.entries = std::move(entries), .title_keys = std::move(title_keys)};
}

} // namespace

std::expected<std::vector<Entry>, std::string> list_folder_entries(UiLanguage language, const LocalFileSystem& fs,
                                                                   std::string_view folder,
                                                                   const KindLabelFn& kind_label) {
    auto listing = read_folder_listing(language, fs, folder, kind_label, false);
    if (!listing) return std::unexpected(std::move(listing.error()));
    return std::move(listing->entries);
}

std::expected<FolderListing, std::string> list_folder_listing(UiLanguage language, const LocalFileSystem& fs,
                                                              std::string_view folder,
                                                              const KindLabelFn& kind_label) {
    return read_folder_listing(language, fs, folder, kind_label, true);
}

std::expected<std::vector<SidebarItem>, std::string>
list_subfolders(const LocalFileSystem& fs, std::string_view folder, bool show_hidden, const KindLabelFn& kind_label) {
    auto entries = list_folder_entries(UiLanguage::Korean, fs, folder, kind_label);
    if (!entries) return std::unexpected(entries.error());
    std::vector<std::pair<std::string, SidebarItem>> keyed;
    for (auto& entry : *entries) {
        if (entry.is_file) continue;
        if (!show_hidden && entry.name().starts_with('.')) continue;
        keyed.emplace_back(fold_text(entry.name()),
                           SidebarItem{.name = std::string(entry.name()), .path = entry.path, .kind = "folder"});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SidebarItem> items;
    items.reserve(keyed.size());
    for (auto& [key, item] : keyed) items.push_back(std::move(item));
    return items;
}

} // namespace vorna::core
