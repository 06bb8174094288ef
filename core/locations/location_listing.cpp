#include "core/locations/location_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "core/fs/folder_listing.h"
#include "core/fs/item_kind.h"
#include "core/locations/tag_location.h"
#include "core/locations/trash_location.h"
#include "core/stores/recents.h"
#include "core/stores/tag_lookup.h"
#include "core/text/kind_names.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/text/os_error_text.h"

namespace vorna::core {

namespace {

LocationResult list_folder(UiLanguage language, const LocalFileSystem& fs, const OsSources& sources,
                           const std::string& folder) {
    auto listing = list_folder_listing(language, fs, folder);
    if (!listing) return std::unexpected(LocationFailure{std::move(listing.error())});
    TagsByPathKey tags = tags_of_entries(listing->entries, sources);
    return LocationEntries{std::move(listing->entries), std::move(tags), std::move(listing->title_keys)};
}

LocationResult list_recent(const LocalFileSystem& fs, const OsSources& sources) {
    Recents recents = sources.recents ? load_recents(*sources.recents) : Recents{};
    recents.retain([&](std::string_view path) { return fs.exists(path); });
    std::vector<Entry> entries;
    for (const Recent& item : recents.items) {
        std::optional<Entry> entry = entry_from_path(item.path);
        if (!entry) continue;
        entry->last_used = item.time;
        entries.push_back(std::move(*entry));
    }
    TagsByPathKey tags = tags_of_entries(entries, sources);
    return LocationEntries{std::move(entries), std::move(tags)};
}

LocationResult list_shared(UiLanguage language, const OsSources& sources) {
    if (!sources.shared) return std::unexpected(LocationFailure{location_not_supported_text(language)});
    auto paths = sources.shared->list(sources.root);
    if (!paths) {
        return std::unexpected(LocationFailure{fill_placeholders(ui_text(language, text::shared_items_unreadable),
                                                                 {{"error", error_text(language, paths.error())}})});
    }
    LocationEntries listing;
    for (const std::string& path : *paths) {
        if (std::optional<Entry> entry = entry_from_path(path)) listing.entries.push_back(std::move(*entry));
    }
    return listing;
}

} // namespace

std::string location_not_supported_text(UiLanguage language) {
    return std::string(ui_text(language, text::location_not_supported));
}

TagsByPathKey tags_of_entries(std::span<const Entry> entries, const OsSources& sources) {
    if (!sources.tags) return {};
    return lookup_entry_tags(entries, sources.tags);
}

std::optional<Entry> entry_from_path(std::string_view path) {
    const std::string text(path);
    if (text.find('\0') != std::string::npos) return std::nullopt;
    struct statx st {};
    constexpr unsigned wanted = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    if (::statx(AT_FDCWD, text.c_str(), AT_NO_AUTOMOUNT, wanted, &st) != 0 &&
        ::statx(AT_FDCWD, text.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &st) != 0) {
        return std::nullopt;
    }
    const bool is_file = !S_ISDIR(st.stx_mode);
    Entry entry = Entry::make(path, is_file);
    entry.kind_label = kind_text_id(entry.name(), is_file);
    if (is_file) entry.size = st.stx_size;
    entry.modified = epoch_seconds(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    if ((st.stx_mask & STATX_BTIME) != 0) entry.created = epoch_seconds(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    return entry;
}

LocationResult list_os_location(UiLanguage language, const LocalFileSystem& fs, const OsSources& sources,
                                 const Location& location) {
    return std::visit(
        [&](const auto& place) -> LocationResult {
            using Place = std::decay_t<decltype(place)>;
            if constexpr (std::is_same_v<Place, Location::Folder>) {
                return list_folder(language, fs, sources, place.path);
            } else if constexpr (std::is_same_v<Place, Location::Recent>) {
                return list_recent(fs, sources);
            } else if constexpr (std::is_same_v<Place, Location::Shared>) {
                return list_shared(language, sources);
            } else if constexpr (std::is_same_v<Place, Location::Trash>) {
                if (!sources.trash) return std::unexpected(LocationFailure{});
                auto entries = list_trash(language, *sources.trash);
                if (!entries) return std::unexpected(LocationFailure{std::move(entries.error())});
                return LocationEntries{std::move(*entries), {}};
            } else {
                return list_tag_location(fs, sources, place.name);
            }
        },
        location.place);
}

} // namespace vorna::core
