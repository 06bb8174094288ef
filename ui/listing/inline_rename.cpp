// Inline rename: the name of the row being renamed becomes a text field
// with the name's stem selected. Typing edits the reducer's rename text,
// Enter (or a press elsewhere in the listing) commits it, Escape drops it.
#include "core/path/path.h"
#include "kelv/element/text_input.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/inline_rename.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/listing_state.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

std::size_t rename_stem_length(std::string_view name, bool is_file) {
    if (!is_file) return name.size();
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string_view::npos || dot == 0) return name.size();
    return dot;
}

std::optional<kelv::AnyElement> render_rename_field(ExplorerView& view, const core::Entry& entry, float height,
                                                                  kelv::Window& window, ExplorerView::Cx& cx) {
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    if (tab == view.screen.views.end() || !tab->second.rename) return std::nullopt;
    const core::RenameState& rename = *tab->second.rename;
    if (!view.listing->rename_field || view.listing->rename_field->path != rename.path) {
        view.listing->rename_field.emplace();
        view.listing->rename_field->path = rename.path;
        kelv::TextInputHandle& input = view.listing->rename_field->input;
        input.set_text(rename.text);
        const auto& state = input.state();
        state->anchor = 0;
        state->head = rename_stem_length(rename.text, entry.is_file);
        input.on_change([weak = cx.weak_entity()](const std::string& text, kelv::Window&, kelv::App& app) {
            weak.update(app, [&](ExplorerView& view, Cx& cx) { view.dispatch({core::ScreenCommand::SetRenameText{text}}, cx); });
        });
        input.on_submit([weak = cx.weak_entity()](const std::string&, kelv::Window&, kelv::App& app) {
            weak.update(app, [&](ExplorerView& view, Cx& cx) { commit_inline_rename(view, cx); });
        });
        input.focus_handle().focus(window);
    }
    return kelv::div()
        .id("rename-field")
        .role("group")
        .aria_label(entry_title(entry))
        .flex_1()
        .min_w(0)
        .h(height)
        .px(4)
        .flex()
        .items_center()
        .rounded(4)
        .bg(uikit::hsla(view.palette.field))
        .border(1)
        .border_color(uikit::hsla(view.palette.accent))
        .child(kelv::text_input(view.listing->rename_field->input).w_full());
}

void commit_inline_rename(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.listing->rename_field) return;
    const std::string text = view.listing->rename_field->input.text();
    view.listing->rename_field.reset();
    view.dispatch({core::ScreenCommand::SetRenameText{text}}, cx);
    view.dispatch({core::ScreenCommand::CommitRename{}}, cx);
}

} // namespace vorna::ui
