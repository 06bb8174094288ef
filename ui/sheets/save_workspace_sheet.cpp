#include "ui/sheets/save_workspace_sheet.h"

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/workspace/saved_workspace_actions.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui::sheet {

namespace {

std::string save_workspace_label(core::UiLanguage language, core::TextId id) {
    return std::string(core::ui_text(language, id));
}

} // namespace

std::optional<kelv::AnyElement> SaveWorkspace::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const core::ExplorerWorkspace& workspace = view.screen.workspace;
    const std::string message = workspace.arrangement_text(language);
    return one_field_card(view,
                          {.title = save_workspace_label(language, core::text::save_workspace),
                           .message = message,
                           .icon = "plus",
                           .width = 400},
                          workspace_name_field(view, window), save_workspace_label(language, core::text::save), cx);
}

std::vector<SheetFieldSpec> SaveWorkspace::fields(const ExplorerView& view) const {
    return {{"", save_workspace_label(view.language(), core::text::workspace_name)}};
}

void SaveWorkspace::confirm(ExplorerView& view, SheetCx& cx) const {
    std::expected<void, std::string> saved = core::save_workspace_under_name(
        view.language(), input_text(view.sheets->sheet_inputs[0]), view.screen.workspace, view.services.data_folder,
        view.services.on_remote_place, view.saved_workspaces);
    if (!saved) {
        view.sheets->sheet_error = std::move(saved.error());
        cx.notify();
        return;
    }
    close_sheet(view, cx);
}

} // namespace vorna::ui::sheet
