#include "core/locations/trash_location.h"

#include <array>
#include <optional>

#include "core/locations/location_listing.h"
#include "core/path/path.h"
#include "core/text/kind_names.h"
#include "core/text/placeholders.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

constexpr TextId trash_unreadable_text = 256;
constexpr TextId trash_denied_text = 257;

using Texts = std::array<std::string_view, 6>;

constexpr Texts not_found_texts{
    "휴지통에서 찾을 수 없습니다.",
    "The item was not found in the Trash.",
    "ゴミ箱に項目が見つかりません。",
    "No se encontró el elemento en la Papelera.",
    "L'élément est introuvable dans la Corbeille.",
    "Das Objekt wurde im Papierkorb nicht gefunden.",
};
constexpr Texts changed_texts{
    "휴지통의 항목이 바뀌어 삭제하지 않았습니다.",
    "The item in the Trash has changed, so it was not deleted.",
    "ゴミ箱の項目が変更されたため、削除しませんでした。",
    "El elemento de la Papelera ha cambiado, por lo que no se eliminó.",
    "L'élément de la Corbeille a changé et n'a donc pas été supprimé.",
    "Das Objekt im Papierkorb wurde geändert und deshalb nicht gelöscht.",
};
constexpr Texts same_name_texts{
    "원래 위치에 같은 이름의 항목이 있습니다.",
    "An item with the same name already exists in the original location.",
    "元の場所に同じ名前の項目があります。",
    "Ya existe un elemento con el mismo nombre en la ubicación original.",
    "Un élément du même nom existe déjà à l'emplacement d'origine.",
    "Am ursprünglichen Ort existiert bereits ein Objekt mit demselben Namen.",
};
constexpr Texts label_texts{"휴지통", "Trash", "ゴミ箱", "Papelera", "Corbeille", "Papierkorb"};

std::string trash_text_in(const Texts& texts, UiLanguage language) {
    const auto index = static_cast<std::size_t>(language);
    return std::string(texts[index < texts.size() ? index : 0]);
}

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
        outcome.failures.push_back({trash_label(language), listed.error().display_text()});
        return outcome;
    }
    for (const Request& request : requests) {
        const auto item = std::ranges::find(*listed, request.path, &TrashItem::path);
        if (item == listed->end()) {
            outcome.failures.push_back({std::string(path_file_name(request.path)), trash_text_in(not_found_texts, language)});
            continue;
        }
        if (request.identity && (!item->identity || item->identity->empty() || *item->identity != *request.identity)) {
            outcome.failures.push_back({item->name, trash_text_in(changed_texts, language)});
            continue;
        }
        auto acted = act(*item);
        if (acted) {
            ++outcome.done;
        } else if (acted.error().kind == ErrorKind::AlreadyExists) {
            outcome.failures.push_back({item->name, trash_text_in(same_name_texts, language)});
        } else {
            outcome.failures.push_back({item->name, acted.error().display_text()});
        }
    }
    return outcome;
}

} // namespace

std::string trash_label(UiLanguage language) { return trash_text_in(label_texts, language); }

std::string trash_read_error(UiLanguage language, const FsError& error) {
    const TextId id = error.kind == ErrorKind::PermissionDenied ? trash_denied_text : trash_unreadable_text;
    return fill_placeholders(ui_text(language, id), {{"error", error.display_text()}});
}

std::expected<std::vector<Entry>, std::string> list_trash(UiLanguage language, const TrashSource& trash) {
    auto listed = trash.list();
    if (!listed) return std::unexpected(trash_read_error(language, listed.error()));
    std::vector<Entry> entries;
    entries.reserve(listed->size());
    for (TrashItem& item : *listed) {
        Entry entry = entry_from_path(item.path).value_or(Entry::make(item.path, true));
        entry.name = std::move(item.name);
        entry.kind_label = kind_text_id(entry.name, entry.is_file);
        entry.added = item.deleted_at;
        if (item.original_path) entry.original_location = path_parent(*item.original_path);
        entry.trash_identity = std::move(item.identity);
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
    if (!listed) return TrashOutcome{{{trash_label(language), listed.error().display_text()}}, 0};
    return delete_from_trash(language, trash, *listed);
}

TrashItem trash_request_of(const Entry& entry) {
    TrashItem item;
    item.path = entry.path;
    item.name = entry.name;
    if (entry.trash_identity) item.identity = *entry.trash_identity;
    return item;
}

} // namespace vorna::core
