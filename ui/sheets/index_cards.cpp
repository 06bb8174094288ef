#include "ui/sheets/index_cards.h"

#include <algorithm>

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/buttons.h"
#include "uikit/fields.h"
#include "uikit/frames.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

struct KindLook {
    const char* entry_id;
    const char* remove_id;
    const char* icon;
    bool exclude;
};

KindLook look_of(IndexListKind kind) {
    switch (kind) {
    case IndexListKind::folders:
        return {"index:folder", "index:folder-x", "folder", false};
    case IndexListKind::excluded:
        return {"index:ex", "index:ex-x", "folder", true};
    case IndexListKind::patterns:
        return {"index:pattern", "index:pattern-x", "asterisk", true};
    }
    return {"index:folder", "index:folder-x", "folder", false};
}

kelv::AnyElement card_button(std::string id, std::string label, uikit::ClickHandler click,
                             const uikit::Palette& palette) {
    return uikit::secondary_button(
        {.on_click = std::move(click), .id = std::move(id), .label = std::move(label), .height = 28}, palette);
}

std::optional<kelv::AnyElement> progress_block(const IndexListCardContext& context, const std::string& folder,
                                               std::size_t position, core::UiLanguage language) {
    const auto found = context.progress.find(folder);
    if (found == context.progress.end()) return std::nullopt;
    const std::optional<std::string> text = core::folder_progress_detail(language, context.status_line, found->second);
    if (!text) return std::nullopt;
    const uikit::Palette& palette = context.palette;
    auto block = kelv::div()
                     .id(kelv::ElementId("index:folder-progress", position))
                     .role("progressbar")
                     .aria_label(folder + " " + *text)
                     .ml(21)
                     .pb(6)
                     .flex_col()
                     .gap(3)
                     .child(kelv::div()
                                .text_size(12)
                                .text_color(uikit::hsla(palette.text_secondary))
                                .truncate()
                                .child(kelv::text(*text)));
    if (const std::optional<float> fraction = folder_progress_fraction(found->second)) {
        block = std::move(block).child(
            kelv::div()
                .w_full()
                .h(3)
                .rounded(2)
                .bg(uikit::hsla(palette.border))
                .child(kelv::div().h_full().w(kelv::relative(*fraction)).rounded(2).bg(uikit::hsla(palette.accent))));
    }
    return block;
}

} // namespace

kelv::Div card_frame() {
    return kelv::div().w_full().px(14).py(10).flex_col().gap(6);
}

kelv::AnyElement card_list(std::vector<kelv::AnyElement> rows, const uikit::Palette& palette) {
    auto box = kelv::div()
                   .w_full()
                   .flex_col()
                   .rounded(12)
                   .border(1)
                   .border_color(uikit::hsla(palette.border))
                   .bg(uikit::hsla(palette.control));
    bool first = true;
    for (kelv::AnyElement& row : rows) {
        if (!std::exchange(first, false)) box = std::move(box).child(kelv::div().px(14).child(uikit::divider(palette)));
        box = std::move(box).child(std::move(row));
    }
    return box;
}

kelv::AnyElement card_title(std::string text, const uikit::Palette& palette) {
    return kelv::div()
        .text_size(13)
        .font_weight(kelv::FontWeight::semibold)
        .text_color(uikit::hsla(palette.text))
        .child(kelv::text(std::move(text)));
}

kelv::AnyElement card_note(std::string text, const uikit::Palette& palette) {
    return kelv::div().text_size(12).text_color(uikit::hsla(palette.text_secondary)).child(kelv::text(std::move(text)));
}

namespace {

kelv::AnyElement card_header(kelv::AnyElement lead, std::optional<kelv::AnyElement> trailing) {
    auto row = kelv::div().w_full().flex_row().items_center().gap(12).child(
        kelv::div().flex_1().min_w(0).child(std::move(lead)));
    if (trailing) row = std::move(row).child(std::move(*trailing));
    return row;
}

} // namespace

kelv::AnyElement card_status_row(kelv::AnyElement lead, std::optional<kelv::AnyElement> second,
                                 std::optional<kelv::AnyElement> trailing) {
    auto column = kelv::div().flex_col().gap(3).child(std::move(lead));
    if (second) column = std::move(column).child(std::move(*second));
    return card_frame().child(card_header(std::move(column), std::move(trailing)));
}

kelv::AnyElement card_setting_row(kelv::AnyElement title, kelv::AnyElement description,
                                  std::optional<kelv::AnyElement> control) {
    return card_frame().child(card_header(std::move(title), std::move(control))).child(std::move(description));
}

std::optional<float> folder_progress_fraction(const core::FolderProgress& progress) {
    if (progress.state == core::ProgressState::done) return 1.0f;
    if (progress.state != core::ProgressState::indexing || progress.total == 0) return std::nullopt;
    return std::min(1.0f, static_cast<float>(progress.done) / static_cast<float>(progress.total));
}

kelv::AnyElement render_index_list_card(const IndexListCardContext& context, std::string title,
                                        const std::vector<std::string>& entries, IndexListKind kind, ExplorerView& view,
                                        kelv::Window& window, SheetCx& cx) {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = context.palette;
    const KindLook look = look_of(kind);
    const auto text = [language](core::TextId id) { return std::string(core::ui_text(language, id)); };

    std::vector<kelv::AnyElement> rows;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        auto remove = uikit::clickable(
            kelv::div()
                .id(kelv::ElementId(look.remove_id, i))
                .w(24)
                .h(24)
                .flex()
                .items_center()
                .justify_center()
                .child(uikit::icon("x", 11, palette.text_secondary)),
            core::fill_placeholders(text(core::text::remove_index_entry), {{"folder", entry}}), true,
            view_click(cx.weak_entity(), [entry, exclude = look.exclude](ExplorerView& v, SheetCx& cx) {
                remove_index_entry(v, entry, exclude, cx);
            }));
        auto line = kelv::div()
                        .id(kelv::ElementId(look.entry_id, i))
                        .role("listitem")
                        .aria_label(entry)
                        .h(30)
                        .flex_row()
                        .items_center()
                        .gap(8)
                        .child(uikit::icon(look.icon, 13,
                                           kind == IndexListKind::patterns ? palette.text_secondary : palette.accent))
                        .child(kelv::div().flex_1().min_w(0).text_size(13).truncate().child(kelv::text(entry)))
                        .child(std::move(remove));
        auto block = kelv::div().w_full().px(14).py(4).flex_col().child(std::move(line));
        if (kind == IndexListKind::folders) {
            if (auto progress = progress_block(context, entry, i, language))
                block = std::move(block).child(std::move(*progress));
        }
        rows.push_back(std::move(block));
    }

    const auto add_row = [](kelv::AnyElement left, kelv::AnyElement button) {
        return kelv::div()
            .w_full()
            .flex_row()
            .items_center()
            .gap(12)
            .child(kelv::div().flex_1().min_w(0).child(std::move(left)))
            .child(std::move(button));
    };
    if (kind == IndexListKind::patterns) {
        if (const std::optional<kelv::TextInputHandle>& input = view.sheets->sheet_inputs[0]) {
            const bool focused = input->focus_handle().is_focused(window);
            rows.push_back(
                card_frame()
                    .child(add_row(
                        uikit::text_field(*input, focused, text(core::text::index_pattern_placeholder), palette, 28),
                        card_button(
                            "index:add-pattern", text(core::text::add_index_pattern),
                            view_click(cx.weak_entity(),
                                       [](ExplorerView& v, SheetCx& cx) { add_index_exclusion_from_input(v, cx); }),
                            palette)))
                    .child(card_note(text(core::text::index_pattern_caption), palette)));
        }
    } else {
        const bool folders = kind == IndexListKind::folders;
        kelv::AnyElement left = folders && entries.empty() ? card_note(text(core::text::no_indexed_folders), palette)
                                                           : kelv::AnyElement(kelv::div());
        rows.push_back(card_frame().child(
            add_row(std::move(left),
                    card_button(folders ? "index:add" : "index:add-ex",
                                text(folders ? core::text::add_indexed_folder : core::text::add_excluded_folder),
                                view_click(cx.weak_entity(),
                                           [exclude = look.exclude](ExplorerView& v, SheetCx& cx) {
                                               pick_index_folder(v, exclude, cx);
                                           }),
                                palette))));
    }

    return kelv::div()
        .w_full()
        .flex_none()
        .flex_col()
        .gap(6)
        .child(kelv::div().px(14).child(card_title(std::move(title), palette)))
        .child(card_list(std::move(rows), palette));
}

} // namespace vorna::ui
