// The layers over an explorer window's content, from the bottom: the open
// context menu, the sheet, the archive progress cards, the folder-access
// question and the update gate. Each exists only while its source says so.
// The sources of the last three are application globals that the archive,
// search and update parts of the program fill in (Updates: ui/update).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/menus/context_menu_item.h"
#include "core/text/ui_language.h"
#include "core/update/update_values.h"
#include "kelv/element/element.h"
#include "uikit/dropdown.h"
#include "uikit/palette.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/menus/context_menu.h"
#include "ui/update/update_host.h"

namespace kelv {
class App;
class Window;
template <typename T>
class Context;
} // namespace kelv

namespace vorna::ui {

// Application global of the folder-access question, process-wide. The
// answer names the window whose overlay took it.
struct AccessQuestion {
    std::function<bool()> pending;
    std::function<void(bool later, kelv::WindowId window, kelv::App&)> answer;
};

enum class AccessText : std::uint8_t { title, message, row1_title, row1_detail, row2_title, row2_detail, note, later, open };
enum class GateText : std::uint8_t { title, message, version, show, recheck, failure };
std::string_view access_question_text(core::UiLanguage language, AccessText text);
std::string_view update_gate_text(core::UiLanguage language, GateText text);

// A thin track filled to the fraction (0..1) in the accent colour.
kelv::AnyElement archive_progress_bar(const uikit::Palette& palette, double fraction);
// The cards of the running archive jobs, but the one the open archive
// progress sheet shows; none when no card is left. A card's Cancel asks its
// job to stop.
std::optional<kelv::AnyElement> archive_progress_layer(const std::vector<ArchiveJob>& jobs, bool progress_sheet_open,
                                                       core::UiLanguage language, const uikit::Palette& palette);
std::optional<kelv::AnyElement> access_question_layer(kelv::App& app, core::UiLanguage language,
                                                      const uikit::Palette& palette);
std::optional<kelv::AnyElement> update_gate_layer(kelv::App& app, const uikit::Palette& palette);

struct ExplorerView;
// The window's layers over the content, bottom first.
std::vector<kelv::AnyElement> render_overlay_layers(ExplorerView& view, kelv::Window& window,
                                                    kelv::Context<ExplorerView>& cx);

} // namespace vorna::ui
