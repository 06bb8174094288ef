// The header over the search rows: the status, the query words, what is
// searched, the reach of a content search, the filter chips, the index
// state, Stop and Close, then a divider. Built afresh every frame.
#include "core/query/query_chips.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/chrome/place_labels.h"
#include "ui/search/search_view.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "uikit/buttons.h"
#include "uikit/frames.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

using Cx = SearchView::Cx;

uikit::ClickHandler on_click(kelv::WeakEntity<SearchView> weak, std::function<void(SearchView&, Cx&)> act) {
    return uikit::click_handler([weak, act = std::move(act)](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
        weak.update(app, [&](SearchView& view, Cx& cx) { act(view, cx); });
    });
}

kelv::AnyElement header_button(std::string id, std::string label, const uikit::Palette& palette,
                               uikit::ClickHandler handler) {
    const kelv::Hsla hover = uikit::hsla(palette.hover);
    return uikit::clickable(kelv::div()
                                .id(std::move(id))
                                .h(24)
                                .px(9)
                                .flex_none()
                                .flex_row()
                                .items_center()
                                .rounded(6)
                                .text_size(12)
                                .whitespace_nowrap()
                                .text_color(uikit::hsla(palette.text_secondary))
                                .hover([hover](kelv::Style& style) { style.background = hover; })
                                .child(kelv::text(label)),
                            label, true, std::move(handler));
}

kelv::AnyElement reach_segment(std::string id, std::string label, bool selected, const uikit::Palette& palette,
                               uikit::ClickHandler handler) {
    const kelv::Hsla hover = uikit::hsla(palette.hover);
    auto segment = kelv::div()
                       .id(std::move(id))
                       .h(22)
                       .px(8)
                       .flex_none()
                       .flex_row()
                       .items_center()
                       .rounded(6)
                       .text_size(11)
                       .whitespace_nowrap()
                       .text_color(uikit::hsla(selected ? palette.accent : palette.text_secondary));
    if (selected) {
        segment = std::move(segment).font_weight(kelv::FontWeight::semibold).bg(uikit::hsla(palette.accent_soft));
        segment = std::move(segment).aria_state("selected");
    }
    segment = std::move(segment).hover([hover](kelv::Style& style) { style.background = hover; }).child(kelv::text(label));
    return uikit::clickable(std::move(segment), label, true, std::move(handler));
}

std::string_view chip_icon(const core::QueryChip& chip) {
    switch (chip.category) {
    case 1: return "clock";
    case 2: return "chart-pie";
    case 3: return "tag";
    default: break;
    }
    const std::string_view value = chip.token.empty() ? std::string_view(chip.label) : std::string_view(chip.token);
    for (std::string_view media : {"video", "image", "audio"}) {
        if (value.ends_with(media)) return "image";
    }
    return "folder";
}

} // namespace

kelv::AnyElement SearchView::render_header(Cx& cx) {
    const SearchResults& search = *results;
    const core::UiLanguage lang = inputs.language;
    const uikit::Palette& palette = inputs.palette;
    const auto text_of = [lang](core::TextId id) { return std::string(core::ui_text(lang, id)); };
    const kelv::WeakEntity<SearchView> weak = cx.weak_entity();

    std::string place =
        location_title(lang, core::Location{core::Location::Folder{search.request.folder}}, inputs.home);
    if (place.empty()) place = text_of(core::text::this_mac);
    const bool content = search.request.content;
    std::string scope;
    if (!content) scope = core::fill_placeholders(text_of(core::text::place_and_subfolders), {{"place", place}});
    else scope = search.request.reach_all ? text_of(core::text::all_indexed_folders) : place;

    auto header = kelv::div()
                      .id("search:header")
                      .role("group")
                      .aria_label(text_of(core::text::search_results))
                      .w_full()
                      .min_h(42)
                      .flex_none()
                      .px(12)
                      .pt(6)
                      .flex_row()
                      .flex_wrap()
                      .items_center()
                      .gap(8)
                      .bg(uikit::hsla(palette.surface));

    const std::optional<std::string> count =
        search.running() ? std::nullopt : core::search_result_count_label(search.hits.size(), lang);
    if (count && !inputs.on_hold) {
        header = std::move(header).child(kelv::div()
                                             .id("search:status")
                                             .role("status")
                                             .aria_label(*count)
                                             .text_size(13)
                                             .font_weight(kelv::FontWeight::semibold)
                                             .text_color(uikit::hsla(palette.text))
                                             .child(kelv::text(*count)));
    } else {
        header = std::move(header).child(
            kelv::div()
                .id("search:status")
                .role("status")
                .aria_label(text_of(inputs.on_hold ? core::text::search_on_hold : core::text::searching))
                .text_size(12)
                .text_color(uikit::hsla(palette.text_secondary))
                .child(kelv::text(text_of(inputs.on_hold ? core::text::search_on_hold : core::text::searching))));
    }
    // The words without the recognised filters.
    std::string plain;
    for (const std::string& word : search.query.words) plain += (plain.empty() ? "" : " ") + word;
    if (!plain.empty()) {
        header = std::move(header).child(kelv::div()
                                             .id("search:words")
                                             .role("note")
                                             .aria_label("\u2018" + plain + "\u2019")
                                             .max_w(260)
                                             .overflow_hidden()
                                             .whitespace_nowrap()
                                             .text_size(12)
                                             .text_color(uikit::hsla(palette.text))
                                             .child(kelv::text("\u2018" + plain + "\u2019")));
    }
    header = std::move(header).child(kelv::div()
                                         .id("search:scope-label")
                                         .role("note")
                                         .aria_label(scope)
                                         .min_w(0)
                                         .overflow_hidden()
                                         .whitespace_nowrap()
                                         .text_size(12)
                                         .text_color(uikit::hsla(palette.text_secondary))
                                         .child(kelv::text(scope)));
    if (content) {
        const bool all = search.request.reach_all;
        const auto reach = [weak](bool value) {
            return on_click(weak, [value](SearchView&, Cx& cx) {
                cx.emit(SearchViewRequest{SearchViewRequest::SetReach{value}});
            });
        };
        header = std::move(header).child(
            kelv::div()
                .flex_row()
                .gap(2)
                .child(reach_segment("reach:folder", text_of(core::text::current_folder), !all, palette, reach(false)))
                .child(reach_segment("reach:all", text_of(core::text::all_indexed_folders), all, palette, reach(true))));
    }
    if (!search.query.chips.empty()) {
        header = std::move(header).child(kelv::div().w(1).h(14).flex_none().bg(uikit::hsla(palette.separator)));
        for (std::size_t i = 0; i < search.query.chips.size(); ++i) {
            const core::QueryChip& chip = search.query.chips[i];
            std::string without = core::remove_query_chip(search.query.query_text, chip);
            const std::string label =
                core::fill_placeholders(text_of(core::text::clear_filter_named), {{"label", chip.label}});
            header = std::move(header).child(uikit::clickable(
                kelv::div()
                    .id(kelv::ElementId("search:chip", i))
                    .h(22)
                    .px(8)
                    .flex_none()
                    .rounded(11)
                    .flex_row()
                    .items_center()
                    .gap(4)
                    .bg(uikit::hsla(palette.accent_soft))
                    .text_size(11)
                    .whitespace_nowrap()
                    .text_color(uikit::hsla(palette.accent))
                    .child(uikit::icon(chip_icon(chip), 10, palette.accent))
                    .child(kelv::text(chip.label))
                    .child(uikit::icon("x", 9, palette.accent)),
                label, true, on_click(weak, [without](SearchView&, Cx& cx) {
                    cx.emit(SearchViewRequest{SearchViewRequest::ClearFilter{without}});
                })));
        }
    }
    header = std::move(header).child(kelv::div().flex_1());
    if (content) {
        header = std::move(header).child(header_button(
            "search:index", inputs.index_line.value_or(text_of(core::text::content_index_settings)), palette,
            on_click(weak, [](SearchView&, Cx& cx) {
                cx.emit(SearchViewRequest{SearchViewRequest::OpenIndexSettings{}});
            })));
    }
    if (search.running()) {
        header = std::move(header).child(header_button("search:stop", text_of(core::text::stop_search), palette,
                                                       on_click(weak, [](SearchView& view, Cx& cx) { view.stop(cx); })));
    }
    header = std::move(header).child(header_button("search:close", text_of(core::text::close_search), palette,
                                                   on_click(weak, [](SearchView& view, Cx& cx) { view.close(cx); })));
    return std::move(header).child(kelv::div().w_full().child(uikit::divider(palette)));
}

} // namespace vorna::ui
