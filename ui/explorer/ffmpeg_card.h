// The FFmpeg helper card: one row that says whether the media tools can be
// used, with a button that gets them, cancels the download or tries again.
// The settings sheet and the panes draw it; the view whose button started
// an install follows it, redraws, and takes the tools up once they are in.
#pragma once

#include <functional>
#include <string>

#include "core/text/ui_language.h"
#include "kelv/element/element.h"
#include "ui/sheets/sheet.h"
#include "ui/shell/ffmpeg_install_slot.h"
#include "uikit/palette.h"

namespace vorna::ui {

// Run on the view once the tools are installed.
using FfmpegInstalledCallback = std::function<void(ExplorerView&, SheetCx&)>;

// The row "prefix" with its line "prefix-status" and its button "prefix:get",
// "prefix:cancel" or "prefix:retry" ("index:ffmpeg" in the settings sheet,
// "search:ffmpeg" in a pane).
kelv::AnyElement render_ffmpeg_card(const std::string& prefix, const FfmpegCardStatus& status,
                                    core::UiLanguage language, const uikit::Palette& palette,
                                    kelv::WeakEntity<ExplorerView> view, FfmpegInstalledCallback on_installed);

// Starts an install unless one runs (nothing without a data folder), then
// follows the running install on the view.
void start_ffmpeg_install(ExplorerView& view, SheetCx& cx, FfmpegInstalledCallback on_installed);

// Redraws the view every 200 ms while the install runs; runs `on_installed`
// once it is installed. Ends with the install or the view.
void ffmpeg_progress_task(SheetCx& cx, FfmpegInstalledCallback on_installed);
// Runs `callback` on the view 2 s from now; the view keeps the task, so it
// ends unrun with the view.
kelv::Task<void> ffmpeg_recheck_task(SheetCx& cx, FfmpegInstalledCallback callback);

// The card's callback once an install finished: take the tools up, redraw.
void on_ffmpeg_installed(ExplorerView& view, SheetCx& cx);
// Restarts the process's index with the tools when it runs without them
// and the app's answer has them; the shown search runs again.
void adopt_media_tools(ExplorerView& view, SheetCx& cx);
// Shortly after the view opens: take the tools up, and look again
// whether FFmpeg can be used (a change redraws).
void recheck_ffmpeg(ExplorerView& view, SheetCx& cx);

} // namespace vorna::ui
