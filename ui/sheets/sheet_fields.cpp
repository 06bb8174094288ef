#include "ui/sheets/sheet_fields.h"


#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/listing/inline_rename.h"
#include "ui/sheets/index_settings_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

void open_sheet_fields(ExplorerView& view, SheetCx& cx) {
    if (!view.sheet) return;
    const std::vector<SheetFieldSpec> specs = view.sheet->fields(view);
    if (specs.empty()) return;
    for (std::size_t slot = 0; slot < view.sheets->sheet_inputs.size(); ++slot) {
        if (slot >= specs.size()) {
            view.sheets->sheet_inputs[slot].reset();
            continue;
        }
        kelv::TextInputHandle input;
        input.set_text(specs[slot].initial);
        // Enter confirms the sheet, except in the index settings, whose field
        // adds an exclusion and leaves the sheet open.
        input.on_submit([weak = cx.weak_entity()](const std::string&, kelv::Window&, kelv::App& app) {
            weak.update(app, [](ExplorerView& v, SheetCx& cx) {
                if (v.sheet && v.sheet->is<sheet::IndexSettings>()) {
                    add_index_exclusion_from_input(v, cx);
                } else {
                    confirm_sheet(v, cx);
                }
            });
        });
        // The sheets read their fields while drawing: a keystroke redraws them.
        input.on_change([weak = cx.weak_entity()](const std::string&, kelv::Window&, kelv::App& app) {
            weak.update(app, [](ExplorerView&, SheetCx& cx) { cx.notify(); });
        });
        view.sheets->sheet_inputs[slot] = std::move(input);
    }

    kelv::TextInputHandle& first = *view.sheets->sheet_inputs[0];
    const auto& state = first.state();
    state->anchor = 0;
    state->head = view.sheet->first_selection_end(first.text());
    if (kelv::Window* window = view.window_id ? cx.app().window(*view.window_id) : nullptr) {
        first.focus_handle().focus(*window);
    }
}

std::size_t rename_selection_end(std::string_view name, bool is_folder) {
    return rename_stem_length(name, !is_folder);
}

std::string input_text(const std::optional<kelv::TextInputHandle>& input) { return input ? input->text() : std::string(); }

} // namespace vorna::ui
