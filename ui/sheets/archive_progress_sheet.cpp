#include "ui/sheets/archive_progress_sheet.h"

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"

namespace vorna::ui::sheet {

std::optional<kelv::AnyElement> ArchiveProgress::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    if (!view.archive->run) return std::nullopt;
    const ArchiveRun& run = *view.archive->run;
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const ArchiveProgressValue progress = run.progress->read();
    const double fraction = archive_progress_fraction(progress, run.finishing);

    auto body = kelv::div()
                    .flex_col()
                    .gap(8)
                    .px(20)
                    .pb(16)
                    .child(archive_progress_bar(palette, fraction))
                    .child(kelv::div()
                               .flex_row()
                               .gap(8)
                               .text_size(12)
                               .text_color(uikit::hsla(palette.text_secondary))
                               .child(kelv::div()
                                          .id("open-extract-item")
                                          .flex_1()
                                          .min_w(0)
                                          .truncate()
                                          .child(kelv::text(archive_progress_title(language, progress.current))))
                               .child(kelv::div()
                                          .id("open-extract-percent")
                                          .flex_none()
                                          .child(kelv::text(archive_progress_percent(fraction)))));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(uikit::secondary_button({.on_click = close_sheet_click(cx),
                                               .id = "open-extract-cancel",
                                               .label = std::string(core::ui_text(language, core::text::cancel)),
                                               .height = 28,
                                               .enabled = !run.finishing},
                                              palette));
    return uikit::dialog_card({.title = core::archive_task_title(run.task, language), .icon = "inbox", .width = 440},
                              kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

void ArchiveProgress::on_close(ExplorerView& view, SheetCx& cx) const {
    if (!view.archive->run) return;
    view.archive->run->cancel->store(true);
    view.archive->log.clear();
    finish_archive_run(view, cx);
}

} // namespace vorna::ui::sheet
