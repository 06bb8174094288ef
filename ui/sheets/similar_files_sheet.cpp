#include "ui/sheets/similar_files_sheet.h"

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/tag_actions.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui::sheet {

namespace {

// Rows beyond this height scroll.
constexpr float list_height = 420;

kelv::AnyElement item_row(std::size_t index, const SimilarItem& item, core::UiLanguage language,
                          kelv::WeakEntity<ExplorerView> weak, const uikit::Palette& palette) {
    const std::string label =
        core::fill_placeholders(core::ui_text(language, core::text::show_name_in_folder), {{"name", item.name}});
    auto row = kelv::div()
                   .flex_none()
                   .flex_col()
                   .py(5)
                   .px(8)
                   .rounded(6)
                   .hover([bg = uikit::hsla(palette.hover)](kelv::Style& s) { s.background = bg; })
                   .child(kelv::div()
                              .text_size(13)
                              .font_weight(kelv::FontWeight::medium)
                              .text_color(uikit::hsla(palette.text))
                              .truncate()
                              .child(kelv::text(item.name)))
                   .child(kelv::div()
                              .text_size(12)
                              .text_color(uikit::hsla(palette.text_secondary))
                              .truncate()
                              .child(kelv::text(item.detail)));
    return uikit::clickable(std::move(row).id("semantic-file" + std::to_string(index)), label, true,
                            view_click(std::move(weak), [path = item.path](ExplorerView& v, SheetCx& cx) {
                                reveal_from_sheet(v, path, cx);
                            }));
}

} // namespace

std::optional<kelv::AnyElement> SimilarFiles::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const auto weak = cx.weak_entity();

    auto list = kelv::div()
                    .id("semantic-files")
                    .flex_col()
                    .gap(6)
                    .max_h(list_height)
                    .overflow_y_scroll()
                    .track_scroll(list_scroll);
    // An answer with nothing to list is its message alone: said here, where
    // it wraps, and not in the header's one line, which would cut it.
    const bool message_only = items.empty() && tags.empty() && !note && message;
    if (message_only) {
        list = std::move(list).child(kelv::div()
                                         .id("semantic-message")
                                         .aria_label(*message)
                                         .flex_none()
                                         .text_size(13)
                                         .text_color(uikit::hsla(palette.text_secondary))
                                         .child(kelv::text(*message)));
    }
    if (note) {
        list = std::move(list).child(kelv::div()
                                         .id("semantic-note")
                                         .flex_none()
                                         .text_size(13)
                                         .text_color(uikit::hsla(palette.text_secondary))
                                         .child(kelv::text(*note)));
    }
    for (std::size_t i = 0; i < items.size(); ++i) list = std::move(list).child(item_row(i, items[i], language, weak, palette));
    auto body = kelv::div().px(20).pb(16).child(uikit::scroll_frame(std::move(list), "semantic-files-scroll-bar", list_scroll).w_full());

    std::vector<kelv::AnyElement> buttons;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::string& shown = i < tag_labels.size() ? tag_labels[i] : tags[i];
        buttons.push_back(uikit::secondary_button(
            {.on_click =
                 view_click(weak, [targets = targets, tag = tags[i]](
                                      ExplorerView& v, SheetCx& cx) { add_suggested_tag(v, targets, tag, cx); }),
             .id = "semantic-tag-" + std::to_string(i),
             .label = core::fill_placeholders(core::ui_text(language, core::text::add_suggested_tag), {{"tag", shown}}),
             .height = 28},
            palette));
    }
    buttons.push_back(uikit::primary_button({.on_click = close_sheet_click(cx),
                                             .id = "dialog-confirm",
                                             .label = std::string(core::ui_text(language, core::text::ok)),
                                             .height = 28},
                                            palette));
    return uikit::dialog_card(
        {.title = title, .message = message_only ? std::nullopt : message, .icon = tags.empty() ? "search" : "tag", .width = 560},
        kelv::div(),
        std::move(body), {}, std::move(buttons), palette);
}

void SimilarFiles::confirm(ExplorerView& view, SheetCx& cx) const {
    close_sheet(view, cx);
}

} // namespace vorna::ui::sheet
