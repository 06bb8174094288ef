// Fields are made when a sheet opens, at the first render after, so that an
// opener never needs a window; the same render hands focus back once the
// sheet has closed.
#include "ui/sheets/sheet_fields.h"

#include <sys/stat.h>

#include "core/path/path.h"
#include "core/text/ui_text.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/inline_rename.h"

namespace vorna::ui {

namespace {

namespace fields_text {
constexpr core::TextId new_folder = 36;
constexpr core::TextId folder_name = 195;
constexpr core::TextId workspace_name = 198;
constexpr core::TextId new_name = 200;
constexpr core::TextId find = 204;
constexpr core::TextId replacement = 205;
constexpr core::TextId prefix = 206;
constexpr core::TextId tag_example = 211;
} // namespace fields_text

std::string catalog(core::UiLanguage language, core::TextId id) { return std::string(core::ui_text(language, id)); }

} // namespace

std::vector<SheetFieldSpec> sheet_field_specs(const Sheet& sheet, core::UiLanguage language) {
    if (sheet.is<sheet::NewFolder>()) return {{catalog(language, fields_text::new_folder), catalog(language, fields_text::folder_name)}};
    if (sheet.is<sheet::SaveWorkspace>()) return {{"", catalog(language, fields_text::workspace_name)}};
    if (sheet.is<sheet::Tags>()) return {{"", catalog(language, fields_text::tag_example)}};
    if (const auto* rename = std::get_if<sheet::Rename>(&sheet.value)) {
        if (rename->paths.size() == 1) {
            return {{std::string(core::path_file_name(rename->paths.front())), catalog(language, fields_text::new_name)}};
        }
        return {{"", catalog(language, fields_text::find)},
                {"", catalog(language, fields_text::replacement)},
                {"", catalog(language, fields_text::prefix)}};
    }
    return {};
}

std::size_t rename_selection_end(std::string_view name, bool is_folder) {
    return rename_stem_length(name, !is_folder);
}

bool is_folder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string input_text(const std::optional<kelv::TextInputHandle>& input) { return input ? input->text() : std::string(); }

void ExplorerView::prepare_sheet_fields(kelv::Window& window, Cx& cx) {
    if (!sheet) {
        if (std::optional<QueuedMessage> next = pending_messages.pop()) {
            open_sheet(Sheet{sheet::Message{std::move(next->title), std::move(next->detail)}}, cx);
        }
    }
    if (refocus_after_sheet && !sheet) {
        refocus_after_sheet = false;
        focus_handle.focus(window);
    }
    if (std::exchange(clear_dialog_input, false) && sheet_inputs[0]) sheet_inputs[0]->set_text("");
    if (!std::exchange(sheet_opened, false) || !sheet) return;

    const std::vector<SheetFieldSpec> specs = sheet_field_specs(*sheet, language());
    if (specs.empty()) return; // a sheet without fields leaves the slots as they are
    for (std::size_t slot = 0; slot < sheet_inputs.size(); ++slot) {
        if (slot >= specs.size()) {
            sheet_inputs[slot].reset();
            continue;
        }
        kelv::TextInputHandle input;
        input.set_text(specs[slot].initial);
        input.on_submit([weak = cx.weak_entity()](const std::string&, kelv::Window&, kelv::App& app) {
            weak.update(app, [](ExplorerView& view, Cx& cx) { view.confirm_sheet(cx); });
        });
        // The sheets read their fields while drawing: a keystroke redraws them.
        input.on_change([weak = cx.weak_entity()](const std::string&, kelv::Window&, kelv::App& app) {
            weak.update(app, [](ExplorerView&, Cx& cx) { cx.notify(); });
        });
        sheet_inputs[slot] = std::move(input);
    }

    kelv::TextInputHandle& first = *sheet_inputs[0];
    const auto& state = first.state();
    state->anchor = 0;
    state->head = first.text().size();
    if (const auto* rename = std::get_if<sheet::Rename>(&sheet->value); rename != nullptr && rename->paths.size() == 1) {
        state->head = rename_selection_end(first.text(), is_folder(rename->paths.front()));
    }
    first.focus_handle().focus(window);
}

} // namespace vorna::ui
