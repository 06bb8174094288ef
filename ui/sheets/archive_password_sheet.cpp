#include "ui/sheets/archive_password_sheet.h"

#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/archive_browser.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/archive_sheet.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"
#include "uikit/fields.h"

namespace vorna::ui::sheet {

namespace {

const ArchivePasswordRetry::Task* queued_task(const ArchivePasswordRetry& retry) {
    const auto* task = std::get_if<ArchivePasswordRetry::Task>(&retry.value);
    return task != nullptr && task->queued ? task : nullptr;
}

// The archive a queued extraction works on.
std::string queued_archive(const core::ArchiveTask& task) {
    if (const auto* here = std::get_if<core::ArchiveTask::ExtractHere>(&task.task)) return here->archive;
    if (const auto* extract = std::get_if<core::ArchiveTask::Extract>(&task.task)) return extract->archive;
    return {};
}

// The task with the password in place; a compression takes none.
core::ArchiveTask with_password(core::ArchiveTask task, const std::string& password) {
    std::visit(
        [&](auto& kind) {
            if constexpr (requires { kind.password; }) kind.password = password;
        },
        task.task);
    return task;
}

} // namespace

std::vector<SheetFieldSpec> ArchivePassword::fields(const ExplorerView& view) const {
    return {{.initial = {},
             .placeholder = std::string(core::ui_text(view.language(), core::text::password)),
             .masked = true}};
}

std::optional<kelv::AnyElement> ArchivePassword::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const std::optional<kelv::TextInputHandle>& input = view.sheets->sheet_inputs[0];
    std::string message(core::ui_text(language, core::text::archive_password_protected));
    if (const ArchivePasswordRetry::Task* task = queued_task(retry)) {
        message = std::string(core::path_file_name(queued_archive(task->task)));
    }

    auto body = kelv::div().flex_col().gap(8).px(20).pb(16);
    if (input) {
        const bool focused = input->focus_handle().is_focused(window);
        body = std::move(body).child(uikit::text_field(
            *input, focused, std::string(core::ui_text(language, core::text::password)), palette, 32, true));
    }
    if (wrong_password) {
        body = std::move(body).child(
            kelv::div()
                .id("password-incorrect")
                .text_size(12)
                .text_color(uikit::hsla(palette.danger))
                .child(kelv::text(std::string(core::ui_text(language, core::text::password_incorrect)))));
    }
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_cancel_button(language, close_sheet_click(cx), palette));
    buttons.push_back(sheet_confirm_button(std::string(core::ui_text(language, core::text::ok)),
                                           !input_text(input).empty(), confirm_sheet_click(cx), palette));
    return uikit::dialog_card({.title = std::string(core::ui_text(language, core::text::enter_password)),
                               .message = std::move(message),
                               .icon = "info",
                               .badge_color = palette.orange,
                               .width = 420},
                              kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

void ArchivePassword::confirm(ExplorerView& view, SheetCx& cx) const {
    const std::string password = input_text(view.sheets->sheet_inputs[0]);
    if (password.empty()) {
        // Enter on an empty field only takes the error line away.
        if (wrong_password) open_sheet(view, Sheet{ArchivePassword{.retry = retry, .wrong_password = false}}, cx);
        return;
    }
    if (const auto* task = std::get_if<ArchivePasswordRetry::Task>(&retry.value)) {
        if (task->queued) {
            begin_archive_job(view, with_password(task->task, password), cx);
            return;
        }
        // Closed first: closing may end the browsing sheet's jobs, and the
        // retried one must not be counted among them.
        const ArchivePasswordRetry::Task again = *task;
        close_sheet(view, cx);
        start_archive_job(view, with_password(again.task, password), {}, cx);
        return;
    }
    drop_sheet_fields(view, cx);
    if (const auto* browse = std::get_if<ArchivePasswordRetry::Browse>(&retry.value)) {
        open_archive_browser(view, browse->archive, password, cx);
        return;
    }
    // The browsing sheet comes back, opened with this password from now on.
    const auto& entry = std::get<ArchivePasswordRetry::Entry>(retry.value);
    if (!view.archive->sheet) {
        close_sheet(view, cx);
        return;
    }
    view.archive->sheet->password = password;
    open_sheet(view, Sheet{Archive{}}, cx);
    extract_archive_entry(view, entry.entry, entry.preview, cx);
}

void ArchivePassword::on_close(ExplorerView& view, SheetCx& cx) const {
    if (queued_task(retry) == nullptr) return;
    // This archive is skipped; the run goes on with the next one.
    view.archive->log.current.reset();
    continue_archive_queue(view, cx);
}

} // namespace vorna::ui::sheet
