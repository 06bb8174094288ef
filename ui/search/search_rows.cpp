// The result rows: the item's icon, its name over the detail line, the
// match count of a content hit, the size of a file, and the control that
// shows the enclosing folder. Only the rows in view are built.
#include "core/path/path.h"
#include "core/search/hit_reason.h"
#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/listing/listing_cells.h"
#include "ui/search/search_view.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "uikit/buttons.h"
#include "uikit/icons.h"

namespace vorna::ui {

std::string search_hit_detail(core::UiLanguage language, const core::SearchHit& hit, bool content_search) {
    const core::ContentHit& found = hit.hit;
    // A content hit shows its page and snippet, and only those: an empty
    // snippet without a page leaves the line empty. Its tags are not shown.
    if (content_search) {
        // A semantic hit's reason is kept in Korean; the row reads it in the window's language.
        const std::string snippet = found.semantic_kind != 0
                                        ? core::semantic_hit_reason(language, found.semantic_kind, found.seconds)
                                        : found.detail;
        if (!found.page) return snippet;
        const std::string page = std::to_string(*found.page);
        return core::fill_placeholders(core::ui_text(language, core::text::hit_page_snippet),
                                       {{"page", page}, {"snippet", snippet}});
    }
    const std::string folder = core::path_parent(found.entry.path).value_or(std::string());
    if (hit.tags.empty()) return folder;
    std::string tags;
    for (const std::string& tag : hit.tags) {
        if (!tags.empty()) tags += ", ";
        tags += tag;
    }
    return core::fill_placeholders(core::ui_text(language, core::text::hit_folder_tags),
                                   {{"folder", folder}, {"tags", tags}});
}

kelv::AnyElement SearchView::render_row(std::size_t index, Cx& cx) {
    if (!results || index >= results->hits.size()) return kelv::div();
    const core::SearchHit& hit = results->hits[index];
    const core::Entry& entry = hit.hit.entry;
    const uikit::Palette& palette = inputs.palette;
    const core::UiLanguage lang = inputs.language;
    const bool selected = results->selected(index);
    const std::string title = entry_title(entry);

    auto fill = kelv::div()
                    .id(kelv::ElementId("search:fill", index))
                    .h(36)
                    .flex_1()
                    .min_w(0)
                    .px(8)
                    .flex_row()
                    .items_center()
                    .gap(10)
                    .rounded(7)
                    .border(1);
    if (selected) {
        fill = std::move(fill).bg(uikit::hsla(palette.accent_soft)).border_color(uikit::hsla(palette.accent_border));
    } else {
        const kelv::Hsla hover = uikit::hsla(palette.hover);
        fill = std::move(fill)
                   .border_color(kelv::Hsla{0, 0, 0, 0})
                   .hover([hover](kelv::Style& style) { style.background = hover; });
    }
    fill = std::move(fill)
               .child(entry_icon_element(entry, palette, 22))
               .child(kelv::div()
                          .flex_1()
                          .min_w(0)
                          .overflow_hidden()
                          .flex_col()
                          .child(kelv::div()
                                     .whitespace_nowrap()
                                     .text_size(13)
                                     .font_weight(kelv::FontWeight::medium)
                                     .text_color(uikit::hsla(palette.text))
                                     .child(kelv::text(title)))
                          .child(kelv::div()
                                     .whitespace_nowrap()
                                     .text_size(11)
                                     .text_color(uikit::hsla(palette.text_faint))
                                     .child(kelv::text(search_hit_detail(lang, hit, results->request.content)))));
    if (results->request.content && hit.hit.match_count != 0) {
        fill = std::move(fill).child(
            kelv::div()
                .flex_none()
                .text_size(11)
                .text_color(uikit::hsla(palette.text_secondary))
                .child(kelv::text(core::fill_text(lang, core::text::hit_match_count,
                                                          {{"n", std::to_string(hit.hit.match_count)}}))));
    }
    if (entry.is_file && entry.size) {
        fill = std::move(fill).child(kelv::div()
                                         .flex_none()
                                         .text_size(12)
                                         .text_color(uikit::hsla(palette.text_faint))
                                         .child(kelv::text(core::format_byte_size(lang, *entry.size))));
    }

    const kelv::Hsla reveal_hover = uikit::hsla(palette.hover);
    auto reveal = uikit::clickable(
        kelv::div()
            .id(kelv::ElementId("search:reveal", index))
            .size(26)
            .flex_none()
            .rounded(6)
            .flex_row()
            .items_center()
            .justify_center()
            .hover([reveal_hover](kelv::Style& style) { style.background = reveal_hover; })
            .child(uikit::icon("folder-open", 13, palette.text_secondary))
            // The press stays here: the row is neither selected nor opened.
            .on_mouse_down(kelv::MouseButton::left,
                           [](const kelv::MouseDownEvent&, kelv::Window& window, kelv::App&) { window.stop_propagation(); }),
        std::string(core::ui_text(lang, core::text::open_enclosing_folder)), true,
        uikit::click_handler([weak = cx.weak_entity(), entry](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
            weak.update(app, [&](SearchView& view, Cx& cx) { view.reveal(entry, cx); });
        }));

    auto row = kelv::div()
                   .id(kelv::ElementId("search:row", index))
                   .role("listitem")
                   .aria_label(title)
                   .w_full()
                   .h(search_row_height)
                   .flex_row()
                   .items_center()
                   .gap(4)
                   .child(std::move(fill))
                   .child(std::move(reveal))
                   .on_mouse_down(kelv::MouseButton::left,
                                  cx.listener<kelv::MouseDownEvent>(
                                      [index](SearchView& view, const kelv::MouseDownEvent& event, kelv::Window& window,
                                              Cx& cx) { view.press_row(index, event, window, cx); }));
    if (selected) row = std::move(row).aria_state("selected");
    return row;
}

void SearchView::press_row(std::size_t index, const kelv::MouseDownEvent& event, kelv::Window& window, Cx& cx) {
    window_focus.focus(window);
    if (event.click_count >= 2) {
        if (results && index < results->hits.size()) {
            cx.emit(SearchViewRequest{SearchViewRequest::OpenHit{results->hits[index].hit.entry}});
        }
        return;
    }
    if (results) results->select(index, event.modifiers.shift, event.modifiers.control || event.modifiers.platform);
    cx.notify();
}

} // namespace vorna::ui
