#include "ui/chrome/place_labels.h"

#include "core/explorer/standard_places.h"
#include "core/path/path.h"
#include "core/text/ui_text.h"

namespace vorna::ui {

namespace {

constexpr core::TextId home_text = 51;
constexpr core::TextId recents_text = 55;
constexpr core::TextId shared_text = 56;
constexpr core::TextId trash_text = 57;

std::string_view trim_trailing_separators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

} // namespace

std::string folder_display_name(core::UiLanguage language, std::string_view path, std::optional<std::string_view> home) {
    if (home && trim_trailing_separators(path) == trim_trailing_separators(*home)) {
        return std::string(core::ui_text(language, home_text));
    }
    if (home && core::standard_folder_ko_name(path, home)) {
        if (auto title = core::standard_folder_title(language, core::path_file_name(path))) return std::string(*title);
    }
    const std::string_view name = core::path_file_name(path);
    return std::string(name.empty() ? path : name);
}

std::string location_title(core::UiLanguage language, const core::Location& location,
                           std::optional<std::string_view> home) {
    return std::visit(
        [&](const auto& place) -> std::string {
            using P = std::decay_t<decltype(place)>;
            if constexpr (std::is_same_v<P, core::Location::Folder>) {
                return folder_display_name(language, place.path, home);
            } else if constexpr (std::is_same_v<P, core::Location::Recent>) {
                return std::string(core::ui_text(language, recents_text));
            } else if constexpr (std::is_same_v<P, core::Location::Shared>) {
                return std::string(core::ui_text(language, shared_text));
            } else if constexpr (std::is_same_v<P, core::Location::Trash>) {
                return std::string(core::ui_text(language, trash_text));
            } else {
                return place.name;
            }
        },
        location.place);
}

} // namespace vorna::ui
