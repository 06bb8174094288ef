#include "core/explorer/tray_menu.h"

#include <algorithm>
#include <string_view>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

// The rows of the entry ids, in id order.
constexpr TextId labels[] = {text::launcher_open_vorna, text::launcher_global_search, text::tray_settings,
                             text::tray_check_for_updates, text::launcher_quit_vorna};

} // namespace

std::vector<TrayMenuEntry> tray_menu_entries(UiLanguage language, std::span<const std::uint8_t> enabled_ids) {
    const auto entry = [&](std::uint8_t id) {
        return TrayMenuEntry{
            .label = std::string(ui_text(language, labels[id])),
            .enabled = std::ranges::find(enabled_ids, id) != enabled_ids.end(),
            .id = id,
        };
    };
    return {entry(tray_open), entry(tray_global_search), entry(tray_settings), entry(tray_check_updates),
            TrayMenuEntry{}, entry(tray_quit)};
}

} // namespace vorna::core
