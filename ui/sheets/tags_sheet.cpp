#include "ui/sheets/tags_sheet.h"

#include <algorithm>

#include "core/naming/fold.h"
#include "core/path/path.h"
#include "core/query/filter_terms.h"
#include "core/stores/tag_names.h"
#include "core/text/counted_text.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/tag_actions.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sidebar/tag_colors.h"
#include "uikit/dialog_card.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

constexpr std::size_t max_offered_rows = 24;
constexpr std::size_t max_failure_lines = 5;
// Many chips wrap onto lines up to this height, then scroll.
constexpr float chip_area_height = 96;

using Cx = SheetCx;
using Paths = std::vector<std::string>;

// How a tag is shown: a colour in the window's language, any other name as it is.
std::string display_name(core::UiLanguage language, const std::string& name) {
    return core::color_label_text(language, name).value_or(name);
}

// Names that differ only in case, accents or spaces are one suggestion.
std::string suggestion_key(std::string_view name) {
    std::string key = core::fold_text(name);
    std::erase(key, ' ');
    return key;
}

std::string labelled(core::UiLanguage language, core::TextId id, const std::string& tag) {
    return core::fill_placeholders(core::ui_text(language, id), {{"tag", tag}});
}

kelv::AnyElement small_icon_button(std::string id, std::string_view icon, std::string label, uikit::ClickHandler click,
                                   const uikit::Palette& palette) {
    return uikit::icon_button({.on_click = std::move(click),
                               .icon = std::string(icon),
                               .id = std::move(id),
                               .label = std::move(label),
                               .width = 18,
                               .height = 18,
                               .icon_size = 11},
                              palette);
}

// A tag as a pill: its colour dot, the name as shown, then the caller's buttons.
kelv::Div chip(const std::string& name, const std::string& shown, bool partial, const uikit::Palette& palette) {
    auto element = kelv::div()
                       .flex_row()
                       .items_center()
                       .gap(5)
                       .h(24)
                       .pl(9)
                       .pr(4)
                       .rounded(9999)
                       .border(1)
                       .text_size(12)
                       .child(tag_color_dot(name, palette))
                       .child(kelv::text(shown));
    if (partial)
        return std::move(element)
            .border_dashed()
            .border_color(uikit::hsla(palette.border))
            .text_color(uikit::hsla(palette.text_secondary));
    return std::move(element).border_color(uikit::hsla(palette.accent_border)).bg(uikit::hsla(palette.accent_soft));
}

kelv::Div chip_area(std::string id) {
    return kelv::div().id(std::move(id)).flex_row().flex_wrap().gap(6).max_h(chip_area_height).overflow_y_scroll();
}

kelv::Div section(std::string heading, const uikit::Palette& palette) {
    return kelv::div().flex_col().gap(6).child(
        kelv::div().text_size(11).font_weight(kelv::FontWeight::semibold).text_color(uikit::hsla(palette.text_secondary)).child(
            kelv::text(std::move(heading))));
}

kelv::AnyElement muted_note(std::string text, const uikit::Palette& palette) {
    return kelv::div().text_size(12).text_color(uikit::hsla(palette.text_faint)).child(kelv::text(std::move(text)));
}

template <class F>
uikit::ClickHandler on_tags(kelv::WeakEntity<ExplorerView> weak, F f) {
    return view_click(std::move(weak), std::move(f));
}

} // namespace

namespace sheet {

std::optional<kelv::AnyElement> Tags::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const TagEditor& editor = *view.tag_editor;
    const std::optional<kelv::TextInputHandle>& input = view.sheets->sheet_inputs[0];
    const std::string typed = core::clean_tag_name(input_text(input));
    const auto weak = cx.weak_entity();

    auto body = kelv::div().id("tags-editor").flex_col().gap(12).px(20).pb(16);

    // The tags on every item, each with a button taking it off all of them.
    auto all_chips = chip_area("tag-chips");
    for (std::size_t i = 0; i < editor.on_all.size(); ++i) {
        const std::string& name = editor.on_all[i];
        const std::string shown = display_name(language, name);
        all_chips = std::move(all_chips).child(
            chip(name, shown, false, palette)
                .child(small_icon_button(
                    "tag-remove:" + std::to_string(i), "x", labelled(language, core::text::remove_tag, shown),
                    on_tags(weak, [paths = paths, name](ExplorerView& v, Cx& cx) { remove_tag(v, paths, name, cx); }),
                    palette)));
    }
    const bool several = paths.size() >= 2;
    auto current = section(
        std::string(core::ui_text(language, several ? core::text::tags_on_all_items : core::text::current_tags)),
        palette);
    if (editor.on_all.empty()) {
        current = std::move(current).child(muted_note(
            std::string(core::ui_text(language, several ? core::text::no_shared_tags : core::text::no_tags)), palette));
    } else {
        current = std::move(current).child(std::move(all_chips));
    }
    body = std::move(body).child(std::move(current));

    // The tags only some items carry: give them to all, or take them off.
    if (several && !editor.on_some.empty()) {
        auto some_chips = chip_area("tag-chips-some");
        for (std::size_t i = 0; i < editor.on_some.size(); ++i) {
            const std::string& name = editor.on_some[i];
            const std::string shown = display_name(language, name);
            some_chips =
                std::move(some_chips)
                    .child(chip(name, shown, true, palette)
                               .child(small_icon_button(
                                   "tag-fill:" + std::to_string(i), "plus",
                                   labelled(language, core::text::add_tag_to_all_items, shown),
                                   on_tags(weak, [paths = paths, name](ExplorerView& v,
                                                                       Cx& cx) { apply_tags(v, paths, name, cx); }),
                                   palette))
                               .child(small_icon_button(
                                   "tag-part-remove:" + std::to_string(i), "x",
                                   labelled(language, core::text::remove_tag, shown),
                                   on_tags(weak, [paths = paths, name](ExplorerView& v,
                                                                       Cx& cx) { remove_tag(v, paths, name, cx); }),
                                   palette)));
        }
        body =
            std::move(body).child(section(std::string(core::ui_text(language, core::text::tags_on_some_items)), palette)
                                      .child(std::move(some_chips)));
    }

    auto add = section(std::string(core::ui_text(language, core::text::add_tag)), palette);
    const bool focused = input && input->focus_handle().is_focused(window);
    const std::string example(core::ui_text(language, core::text::tag_example));
    if (auto field = sheet_field(input, focused, example, palette)) {
        add = std::move(add).child(kelv::div().id("tags-input").role("textbox").aria_label(example).child(std::move(*field)));
    }
    body = std::move(body).child(std::move(add));

    // Used names not already on every item, narrowed by what is typed.
    std::vector<std::string> on_all_keys;
    for (const std::string& name : editor.on_all) on_all_keys.push_back(suggestion_key(name));
    auto offered = kelv::div().flex_row().flex_wrap().gap(6);
    std::size_t rows = 0;
    for (const std::string& name : editor.offered) {
        if (rows == max_offered_rows) break;
        if (std::find(on_all_keys.begin(), on_all_keys.end(), suggestion_key(name)) != on_all_keys.end()) continue;
        if (!typed.empty() && !core::contains_ignoring_spaces(name, typed)) continue;
        const std::string shown = display_name(language, name);
        const std::string index = std::to_string(rows++);
        auto pick = uikit::clickable(
            kelv::div()
                .id("tag-suggest-add:" + index)
                .flex_row()
                .items_center()
                .gap(5)
                .text_size(11)
                .child(uikit::icon("plus", 10, palette.text_secondary))
                .child(tag_color_dot(name, palette))
                .child(kelv::text(shown)),
            labelled(language, core::text::add_named_tag, shown), true,
            on_tags(weak, [paths = paths, name](ExplorerView& v, Cx& cx) { apply_tags(v, paths, name, cx); }));
        auto pill = kelv::div()
                        .id("tag-suggest:" + index)
                        .flex_row()
                        .items_center()
                        .gap(5)
                        .h(24)
                        .px(8)
                        .rounded(9999)
                        .border(1)
                        .border_color(uikit::hsla(palette.border))
                        .child(std::move(pick));
        if (!core::parse_color_label(name)) {
            pill = std::move(pill).child(small_icon_button(
                "tag-forget:" + index, "x", labelled(language, core::text::forget_tag, shown),
                on_tags(weak, [paths = paths, name](ExplorerView& v, Cx& cx) { forget_tag(v, name, paths, cx); }),
                palette));
        }
        offered = std::move(offered).child(std::move(pill));
    }
    if (rows > 0) {
        body = std::move(body).child(
            section(std::string(core::ui_text(language, core::text::previously_used_tags)), palette)
                .child(std::move(offered)));
    }

    if (!editor.failures.empty()) {
        auto note = kelv::div().id("tags-failures").flex_col().gap(4).text_color(uikit::hsla(palette.danger));
        note = std::move(note).child(
            kelv::div()
                .text_size(12)
                .font_weight(kelv::FontWeight::medium)
                .child(kelv::text(core::fill_text(language, core::text::tags_not_saved,
                                                          {{"n", std::to_string(editor.failures.size())}}))));
        for (std::size_t i = 0; i < std::min(editor.failures.size(), max_failure_lines); ++i) {
            note = std::move(note).child(
                kelv::div().text_size(11).child(kelv::text(core::name_and_detail(language, editor.failures[i].first, editor.failures[i].second))));
        }
        body = std::move(body).child(std::move(note));
    }

    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(uikit::secondary_button(
        {.on_click = on_tags(weak, [paths = paths](ExplorerView& v, Cx& cx) { add_tag_from_input(v, paths, cx); }),
         .id = "tags-add",
         .label = std::string(core::ui_text(language, core::text::add_tag)),
         .height = 28,
         .enabled = !typed.empty()},
        palette));
    buttons.push_back(uikit::primary_button(
        {.on_click = on_tags(weak, [paths = paths](ExplorerView& v, Cx& cx) { finish_tags_editor(v, paths, cx); }),
         .id = "tags-done",
         .label = std::string(core::ui_text(language, core::text::done)),
         .height = 28},
        palette));

    const std::string message = paths.size() == 1
                                    ? core::name_display_form(core::path_file_name(paths.front()))
                                    : core::fill_text(language, core::text::selected_count,
                                                              {{"n", std::to_string(paths.size())}});
    return uikit::dialog_card({.title = std::string(core::ui_text(language, core::text::tags_title)),
                               .message = message,
                               .icon = "tag",
                               .width = 420},
                              kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

std::vector<SheetFieldSpec> Tags::fields(const ExplorerView& view) const {
    return {{"", std::string(core::ui_text(view.language(), core::text::tag_example))}};
}

void Tags::confirm(ExplorerView& view, SheetCx& cx) const {
    add_tag_from_input(view, paths, cx);
}

void Tags::on_close(ExplorerView& view, SheetCx& cx) const { view.dispatch({core::ScreenCommand::Refresh{}}, cx); }

} // namespace sheet

} // namespace vorna::ui
