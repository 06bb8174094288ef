#include "core/explorer/tray_menu.h"

#include <algorithm>
#include <string_view>

namespace vorna::core {

namespace {

// The tray labels are fixed here rather than in the catalog; rows are the
// entry ids, columns the UI languages.
constexpr std::string_view labels[5][ui_language_count] = {
    {"Vorna 열기", "Open Vorna", "Vornaを開く", "Abrir Vorna", "Ouvrir Vorna", "Vorna öffnen"},
    {"전역 검색", "Global Search", "グローバル検索", "Búsqueda global", "Recherche globale", "Globale Suche"},
    {"설정", "Settings", "設定", "Configuración", "Paramètres", "Einstellungen"},
    {"업데이트 확인", "Check for Updates", "アップデートを確認", "Buscar actualizaciones",
     "Rechercher les mises à jour", "Nach Updates suchen"},
    {"Vorna 종료", "Quit Vorna", "Vornaを終了", "Salir de Vorna", "Quitter Vorna", "Vorna beenden"},
};

} // namespace

std::vector<TrayMenuEntry> tray_menu_entries(UiLanguage language, std::span<const std::uint8_t> enabled_ids) {
    const auto entry = [&](std::uint8_t id) {
        return TrayMenuEntry{
            .label = std::string(labels[id][static_cast<std::size_t>(language)]),
            .enabled = std::ranges::find(enabled_ids, id) != enabled_ids.end(),
            .id = id,
        };
    };
    return {entry(tray_open), entry(tray_global_search), entry(tray_settings), entry(tray_check_updates),
            TrayMenuEntry{}, entry(tray_quit)};
}

} // namespace vorna::core
