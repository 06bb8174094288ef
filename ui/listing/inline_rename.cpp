// Inline rename: the name of the row being renamed becomes a text field
// with the name's stem selected. Typing edits the reducer's rename text,
// Enter (or a press elsewhere in the listing) commits it, Escape drops it.
#include "core/path/path.h"
#include "kelv/element/text_input.h"
#include "kelv/window/window.h"
#include "ui/listing/inline_rename.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/pane_listing_view.h"

namespace vorna::ui {

std::size_t rename_stem_length(std::string_view name, bool is_file) {
    if (!is_file) return name.size();
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string_view::npos || dot == 0) return name.size();
    return dot;
}

std::optional<kelv::AnyElement> render_rename_field(PaneListingView& self, const core::Entry& entry, float height,
                                                    kelv::Window& window, ListingCx& cx) {
    const core::RenameState* rename = self.inputs.rows.rename();
    if (rename == nullptr) return std::nullopt;
    if (!self.rename_field || self.rename_field->path != rename->path) {
        self.rename_field.emplace();
        self.rename_field->path = rename->path;
        kelv::TextInputHandle& input = self.rename_field->input;
        input.set_text(rename->text);
        const auto& state = input.state();
        state->anchor = 0;
        state->head = rename_stem_length(rename->text, entry.is_file);
        input.on_change([weak = cx.weak_entity()](const std::string& text, kelv::Window&, kelv::App& app) {
            weak.update(app, [&](PaneListingView&, ListingCx& cx) { cx.emit(ListingRequest{ListingRequest::RenameText{text}}); });
        });
        input.on_submit([weak = cx.weak_entity()](const std::string&, kelv::Window&, kelv::App& app) {
            weak.update(app, [&](PaneListingView& self, ListingCx& cx) { self.commit_rename(cx); });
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
        .bg(uikit::hsla(self.inputs.palette.field))
        .border(1)
        .border_color(uikit::hsla(self.inputs.palette.accent))
        .child(kelv::text_input(self.rename_field->input).id("rename-field:input").show_escapes().w_full());
}

} // namespace vorna::ui
