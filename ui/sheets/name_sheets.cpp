// The New Folder and Save Workspace sheets: one name each. A refused name
// keeps the sheet open with the reason under the field and the typed text
// in place.
#include "core/fs/new_folder.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/ui_text.h"
#include "core/workspace/saved_workspace_actions.h"
#include "kelv/element/media.h"
#include "uikit/dialog_card.h"
#include "ui/sheets/sheet_cards.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui {

namespace {

namespace name_text {
constexpr core::TextId new_folder = 36;
constexpr core::TextId create = 190;
constexpr core::TextId save = 191;
constexpr core::TextId folder_name = 195;
constexpr core::TextId location = 196;
constexpr core::TextId save_workspace = 197;
constexpr core::TextId workspace_name = 198;
constexpr core::TextId arrangement = 199;
} // namespace name_text

using Cx = ExplorerView::Cx;

kelv::AnyElement one_field_card(ExplorerView& view, uikit::DialogCardParams params, core::TextId field_label,
                                core::TextId confirm_label, kelv::Window& window, Cx& cx) {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const std::optional<kelv::TextInputHandle>& input = view.sheet_inputs[0];
    auto body = kelv::div().flex_col().gap(6).px(20).pb(16);
    const bool focused = input && input->focus_handle().is_focused(window);
    if (auto field = sheet_field(input, focused, std::string(core::ui_text(language, field_label)), palette)) {
        body = std::move(body).child(std::move(*field));
    }
    if (view.sheet_error) body = std::move(body).child(sheet_error_line(*view.sheet_error, palette));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_cancel_button(language, view_click(cx.weak_entity(), [](ExplorerView& v, Cx& cx) { v.close_sheet(cx); }), palette));
    buttons.push_back(sheet_confirm_button(std::string(core::ui_text(language, confirm_label)),
                                           !core::trim_white_space(input_text(input)).empty(),
                                           view_click(cx.weak_entity(), [](ExplorerView& v, Cx& cx) { v.confirm_sheet(cx); }),
                                           palette));
    return uikit::dialog_card(std::move(params), kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

// Puts a refused sheet back with its reason; its fields stay as typed.
void refuse(ExplorerView& view, Sheet sheet, std::string reason, Cx& cx) {
    view.sheet = std::move(sheet);
    view.sheet_error = std::move(reason);
    cx.notify();
}

} // namespace

kelv::AnyElement new_folder_card(ExplorerView& view, kelv::Window& window, Cx& cx) {
    const core::UiLanguage language = view.language();
    const std::optional<std::string> folder = view.focused_folder();
    const std::string place = folder ? core::name_display_form(core::path_file_name(*folder)) : std::string();
    return one_field_card(view,
                          {.title = std::string(core::ui_text(language, name_text::new_folder)),
                           .message = core::fill_placeholders(core::ui_text(language, name_text::location), {{"place", place}}),
                           .icon = "folder-plus",
                           .width = 400},
                          name_text::folder_name, name_text::create, window, cx);
}

kelv::AnyElement save_workspace_card(ExplorerView& view, kelv::Window& window, Cx& cx) {
    const core::UiLanguage language = view.language();
    const core::ExplorerWorkspace& workspace = view.screen.workspace;
    std::size_t tabs = 0;
    for (const core::Pane& pane : workspace.panes) tabs += pane.tabs.size();
    const std::string message = core::fill_placeholders(core::ui_text(language, name_text::arrangement),
                                                        {{"layout", workspace.layout.label(language)},
                                                         {"panes", std::to_string(workspace.panes.size())},
                                                         {"tabs", std::to_string(tabs)}});
    return one_field_card(view,
                          {.title = std::string(core::ui_text(language, name_text::save_workspace)),
                           .message = message,
                           .icon = "plus",
                           .width = 400},
                          name_text::workspace_name, name_text::save, window, cx);
}

void ExplorerView::accept_new_folder(Cx& cx) {
    Sheet taken = std::move(*sheet);
    sheet.reset();
    const std::string name = input_text(sheet_inputs[0]);
    const std::optional<std::string> folder = focused_folder();
    if (!folder || core::trim_white_space(name).empty()) {
        sheet = std::move(taken);
        return;
    }
    std::expected<std::string, std::string> made = core::create_new_folder(language(), *folder, name);
    if (!made) {
        refuse(*this, std::move(taken), std::move(made.error()), cx);
        return;
    }
    close_sheet(cx);
    dispatch({core::ScreenCommand::OperationFinished{{*made}, {*folder}, {}}}, cx);
}

void ExplorerView::accept_save_workspace(Cx& cx) {
    Sheet taken = std::move(*sheet);
    sheet.reset();
    std::expected<void, std::string> saved = core::save_workspace_under_name(
        language(), input_text(sheet_inputs[0]), screen.workspace, services.data_folder, services.on_remote_place,
        saved_workspaces);
    if (!saved) {
        refuse(*this, std::move(taken), std::move(saved.error()), cx);
        return;
    }
    close_sheet(cx);
}

} // namespace vorna::ui
