// Rows dragged out of a listing: what the drag carries and shows, the pane
// and tab drop targets, and taking the drag on out of the window to other
// programs (the window system's drag session, where there is one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/explorer/location.h"
#include "core/listing/listing_view.h"
#include "core/text/ui_language.h"
#include "kelv/app/entity.h"
#include "kelv/element/element.h"
#include "kelv/layout/element_tree.h"
#include "kelv/platform/input_event.h"
#include "platform/desktop/external_drag.h"
#include "uikit/palette.h"
#include "ui/explorer/drop.h"

namespace vorna::core {
struct Screen;
} // namespace vorna::core

namespace vorna::ui {

// How a drag out to another program ended.
struct DragOutOutcome {
    enum class Kind : std::uint8_t { Dropped, Cancelled, Refused, NotStarted };
    Kind kind = Kind::NotStarted;
    bool copied = false; // Dropped: the other program copied the items
    std::string text;    // Refused, NotStarted
    // "Dropped{copied: true}", "Cancelled", "NotStarted(text)".
    std::string debug_text() const;
    bool operator==(const DragOutOutcome&) const = default;
};

inline constexpr std::string_view drag_out_refused_log = "다른 앱으로 끌어 내기 거절: ";
inline constexpr std::string_view drag_out_ended_log = "다른 앱으로 끌어 내기 세션 끝: ";

// The last attempt to drag items out of the window.
struct DragOutRecord {
    // None before the first attempt; the prepared paths or the refusal.
    std::optional<std::expected<std::vector<std::string>, platform::DragPrepareError>> prepared;
    std::vector<std::string> paths; // as dragged
    std::optional<DragOutOutcome> end;
    std::uint64_t attempt = 0;
};

// The window's drags out, kept by the view (`view.drag_out`).
struct DragOut {
    DragOutRecord drag_out_state;
    std::uint64_t drag_out_generation = 0;
    bool drag_out_started = false; // during the current gesture
    bool drag_out_running = false; // the window system's session is open
    platform::ExternalDragService drag_out_service;
};

// Prepares the paths for other programs and records the attempt.
std::expected<std::vector<std::string>, platform::DragPrepareError>
begin_external_drag(ExplorerView& view, const std::vector<std::string>& paths);
// What a drag of the entry of tab `tab`'s listing carries: the listing's
// whole selection, in listing order, when the entry is part of it as the
// drag starts, else the entry alone. Nothing is listed until then.
DraggedItems dragged_items(std::uint64_t tab, const core::Entry& entry);
// Settles a listing row's payload from the screen as the drag starts (its
// first move): the selection as it stands then, the row alone when the row
// is no longer selected or its listing was replaced. Later calls keep it.
void take_dragged_selection(const DraggedItems& items, const core::Screen& screen);
void drag_out_move(ExplorerView& view, const DraggedItems& items, const kelv::DragMoveEvent& event,
                   kelv::Window& window, kelv::Context<ExplorerView>& cx);
void drag_out_ended(ExplorerView& view, const kelv::DragOutEnded& event, kelv::Window& window,
                    kelv::Context<ExplorerView>& cx);
void finish_drag_out(ExplorerView& view, DragOutOutcome outcome, std::uint64_t attempt,
                     kelv::Context<ExplorerView>& cx);
void end_drag_gesture(ExplorerView& view, const kelv::MouseUpEvent& event, kelv::Window& window,
                      kelv::Context<ExplorerView>& cx);
// Any press in the window: a new gesture, and the end of a drag out whose end never came.
void press_in_window(ExplorerView& view, kelv::Context<ExplorerView>& cx);

// The preview under the pointer: the one name, or "{n} items".
std::string drag_preview_label(const DraggedItems& items, core::UiLanguage language);
kelv::AnyElement render_drag_preview(const DraggedItems& items, const uikit::Palette& palette,
                                     core::UiLanguage language);

// The folder a drop on a place goes to; none for places that are not folders
// (Recent, Shared, Trash, a tag), which accept nothing.
std::optional<std::string> drop_folder(const core::Location& location);

// A pane takes drops into the folder it shows: rows of the program light it
// up, files from other programs are taken without a highlight. A folder row
// inside the pane takes its own drops first.
kelv::Div attach_pane_drop_target(kelv::Div pane, kelv::WeakEntity<ExplorerView> view,
                                  const core::Location& location, kelv::Hsla highlight);

} // namespace vorna::ui
