#include "core/locations/trash_location.h"

#include <optional>

#include "core/locations/location_listing.h"
#include "core/path/path.h"
#include "core/text/kind_names.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/text/os_error_text.h"

namespace vorna::core {

namespace {

std::string text_in(UiLanguage language, TextId id) { return std::string(ui_text(language, id)); }

struct Request {
    std::string path;
    std::optional<std::string> identity; // none: no identity check
};

template <class Act>
TrashOutcome checked_action(UiLanguage language, const TrashSource& trash, std::span<const Request> requests,
                            Act&& act) {
    TrashOutcome outcome;
    auto listed = trash.list();
    if (!listed) {
        outcome.failures.push_back({trash_label(language), error_text(language, listed.error())});
        return outcome;
    }
    for (const Request& request : requests) {
        const auto item = std::ranges::find(*listed, request.path, &TrashItem::path);
        if (item == listed->end()) {
            outcome.failures.push_back(
                {std::string(path_file_name(request.path)), text_in(language, text::not_in_trash)});
            continue;
        }
        if (request.identity && (!item->identity || item->identity->empty() || *item->identity != *request.identity)) {
            outcome.failures.push_back({item->name, text_in(language, text::trash_item_changed)});
            continue;
        }
        auto acted = act(*item);
        if (acted) {
            ++outcome.done;
        } else if (acted.error().kind == ErrorKind::AlreadyExists) {
            outcome.failures.push_back({item->name, text_in(language, text::same_name_in_original_folder)});
        } else {
            outcome.failures.push_back({item->name, error_text(language, acted.error())});
        }
    }
    return outcome;
}

} // namespace

std::string trash_label(UiLanguage language) {
    return text_in(language, text::trash);
}

std::string trash_read_error(UiLanguage language, const FsError& error) {
    const TextId id = error.kind == ErrorKind::PermissionDenied ? text::trash_access_denied : text::trash_unreadable;
    return fill_placeholders(ui_text(language, id), {{"error", error_text(language, error)}});
}

std::expected<std::vector<Entry>, std::string> list_trash(UiLanguage language, const TrashSource& trash) {
    auto listed = trash.list();
    if (!listed) return std::unexpected(trash_read_error(language, listed.error()));
    std::vector<Entry> entries;
    entries.reserve(listed->size());
    for (TrashItem& item : *listed) {
        Entry entry = entry_from_path(item.path).value_or(Entry::make(item.path, true));
        entry.set_name(std::move(item.name));
        entry.kind_label = kind_text_id(entry.name(), entry.is_file);
        entry.set_added(item.deleted_at);
        if (item.original_path) entry.set_original_location(path_parent(*item.original_path));
        entry.set_trash_identity(std::move(item.identity));
        entry.hidden = false;
        entries.push_back(std::move(entry));
    }
    return entries;
}

TrashOutcome restore_from_trash(UiLanguage language, const TrashSource& trash, std::span<const std::string> paths) {
    std::vector<Request> requests;
    for (const std::string& path : paths) requests.push_back({path, std::nullopt});
    return checked_action(language, trash, requests, [&](const TrashItem& item) { return trash.restore(item); });
}

TrashOutcome delete_from_trash(UiLanguage language, const TrashSource& trash, std::span<const TrashItem> items) {
    std::vector<Request> requests;
    for (const TrashItem& item : items) requests.push_back({item.path, item.identity.value_or("")});
    return checked_action(language, trash, requests,
                          [&](const TrashItem& item) { return trash.delete_permanently(item); });
}

TrashOutcome empty_trash(UiLanguage language, const TrashSource& trash) {
    auto listed = trash.list();
    if (!listed) return TrashOutcome{{{trash_label(language), error_text(language, listed.error())}}, 0};
    return delete_from_trash(language, trash, *listed);
}

TrashItem trash_request_of(const Entry& entry) {
    TrashItem item;
    item.path = entry.path;
    item.name = entry.name();
    if (entry.trash_identity()) item.identity = *entry.trash_identity();
    return item;
}

} // namespace vorna::core
