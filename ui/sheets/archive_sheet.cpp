#include "ui/sheets/archive_sheet.h"

#include "base/percent_encoding.h"
#include "base/utf8.h"
#include "core/path/path.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/archive_browser.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"
#include "uikit/fields.h"
#include "uikit/file_icon.h"
#include "uikit/icons.h"

namespace vorna::ui::sheet {

namespace {

constexpr float row_height = 26;
constexpr float list_height = 330;

using Click = std::function<void(ExplorerView&, SheetCx&)>;

uikit::ClickHandler on_view(SheetCx& cx, Click f) {
    return view_click(cx.weak_entity(), std::move(f));
}

kelv::AnyElement crumb(std::string id, std::string label, bool current, std::string target,
                       const uikit::Palette& palette, SheetCx& cx) {
    auto element = kelv::div()
                       .id(std::move(id))
                       .text_size(13)
                       .whitespace_nowrap()
                       .px(4)
                       .text_color(uikit::hsla(current ? palette.text : palette.text_secondary))
                       .font_weight(current ? kelv::FontWeight::semibold : kelv::FontWeight::normal)
                       .child(kelv::text(label));
    return uikit::clickable(std::move(element), label, true,
                            on_view(cx, [target = std::move(target)](ExplorerView& v, SheetCx& cx) {
                                enter_archive_folder(v, target, cx);
                            }));
}

kelv::AnyElement crumb_bar(const ArchiveSheet& state, core::UiLanguage language, const uikit::Palette& palette,
                           SheetCx& cx) {
    const bool up_enabled = !state.folder.empty() && !state.busy;
    auto up = kelv::div()
                  .id("arc-up")
                  .w(28)
                  .h(28)
                  .flex_none()
                  .rounded(6)
                  .flex()
                  .items_center()
                  .justify_center()
                  .opacity(up_enabled ? 1.0f : 0.4f)
                  .child(uikit::icon("arrow-up", 13, palette.text_secondary));
    if (up_enabled) up = std::move(up).hover([bg = uikit::hsla(palette.hover)](kelv::Style& s) { s.background = bg; });
    auto up_button =
        uikit::clickable(std::move(up), std::nullopt, up_enabled,
                         on_view(cx, [parent = archive_parent_folder(state.folder)](ExplorerView& v, SheetCx& cx) {
                             enter_archive_folder(v, parent, cx);
                         }));

    std::vector<std::string> segments;
    for (std::size_t start = 0; !state.folder.empty();) {
        const std::size_t slash = state.folder.find('/', start);
        segments.push_back(state.folder.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    auto crumbs =
        kelv::div()
            .flex_1()
            .min_w(0)
            .h(28)
            .px(6)
            .flex_row()
            .items_center()
            .gap(2)
            .overflow_hidden()
            .rounded(6)
            .border(1)
            .border_color(uikit::hsla(palette.border))
            .child(crumb("arc-crumb-root", std::string(core::ui_text(language, core::text::archive_top_level)),
                         segments.empty(), {}, palette, cx));
    std::string target;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        target += (index == 0 ? "" : "/") + segments[index];
        crumbs = std::move(crumbs)
                     .child(uikit::icon("chevron-right", 9, palette.text_faint))
                     .child(crumb("arc-crumb-" + std::to_string(index), base::utf8_lossy(segments[index]),
                                  index + 1 == segments.size(),
                                  target, palette, cx));
    }
    return kelv::div().flex_row().items_center().gap(6).child(std::move(up_button)).child(std::move(crumbs));
}

kelv::AnyElement entry_row(const core::ArchiveEntry& entry, bool selected, core::UiLanguage language,
                           const uikit::Palette& palette, SheetCx& cx) {
    // A member name that is not UTF-8 (kept as its bytes for extraction) is
    // shown repaired, as the folder listing shows such names.
    const std::size_t slash = entry.path.rfind('/');
    std::string name = base::utf8_lossy(slash == std::string::npos ? entry.path : entry.path.substr(slash + 1));
    kelv::AnyElement trailing = kelv::div();
    if (entry.is_dir) {
        trailing = uikit::icon("chevron-right", 11, palette.text_secondary);
    } else if (entry.is_file) {
        trailing = kelv::div()
                       .text_size(12)
                       .flex_none()
                       .text_color(uikit::hsla(palette.text_secondary))
                       .child(kelv::text(core::format_byte_size(language, entry.size)));
    } else {
        trailing =
            uikit::status_pill(std::string(core::ui_text(language, core::text::cannot_extract)), palette.text_faint);
    }
    auto row = kelv::div()
                   .id(archive_row_id(entry.path))
                   .role("row")
                   .aria_label(name)
                   .h(row_height)
                   .w_full()
                   .flex_none()
                   .px(8)
                   .flex_row()
                   .items_center()
                   .gap(8)
                   .rounded(4)
                   .child(uikit::kind_glyph(uikit::file_kind_of(name, entry.is_dir), palette, std::nullopt, 18))
                   .child(kelv::div()
                              .flex_1()
                              .min_w(0)
                              .text_size(13)
                              .truncate()
                              .text_color(uikit::hsla(palette.text))
                              .child(kelv::text(name)))
                   .child(std::move(trailing));
    if (selected) {
        row = std::move(row).aria_state("selected").bg(uikit::hsla(palette.accent_soft));
    } else {
        row = std::move(row).hover([bg = uikit::hsla(palette.hover)](kelv::Style& s) { s.background = bg; });
    }
    return std::move(row).on_click(
        [weak = cx.weak_entity(), path = entry.path](const kelv::ClickEvent& event, kelv::Window&, kelv::App& app) {
            const unsigned clicks = static_cast<unsigned>(std::max(1, event.click_count()));
            weak.update(app, [&](ExplorerView& v, SheetCx& cx) { click_archive_row(v, path, clicks, cx); });
        });
}

kelv::AnyElement list_note(core::TextId text, core::UiLanguage language, const uikit::Palette& palette) {
    return kelv::div()
        .size_full()
        .flex()
        .items_center()
        .justify_center()
        .text_size(13)
        .text_color(uikit::hsla(palette.text_secondary))
        .child(kelv::text(std::string(core::ui_text(language, text))));
}

} // namespace

std::string archive_row_id(std::string_view member_path) {
    std::string id = "arc-row-";
    if (base::is_valid_utf8(member_path) && member_path.find('%') == std::string_view::npos) {
        return id.append(member_path);
    }
    for (std::size_t at = 0; at < member_path.size();) {
        char32_t code = 0;
        const std::size_t length = base::decode_utf8(member_path, at, code);
        if (length > 0 && code != U'%') {
            id.append(member_path.substr(at, length));
            at += length;
        } else {
            id += base::percent_encode(member_path.substr(at, 1), "");
            ++at;
        }
    }
    return id;
}

std::optional<kelv::AnyElement> Archive::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    if (!view.archive->sheet) return std::nullopt;
    const ArchiveSheet& state = *view.archive->sheet;
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;

    auto list = kelv::div()
                    .id("arc-list")
                    .role("list")
                    .h(list_height)
                    .w_full()
                    .flex_col()
                    .p(4)
                    .rounded(8)
                    .border(1)
                    .border_color(uikit::hsla(palette.border))
                    .overflow_y_scroll();
    if (state.listing) {
        const std::vector<const core::ArchiveEntry*> shown = state.listing->entries_in(state.folder);
        if (shown.empty()) list = std::move(list).child(list_note(core::text::empty_folder, language, palette));
        for (const core::ArchiveEntry* entry : shown) {
            list = std::move(list).child(entry_row(*entry, state.selected == entry->path, language, palette, cx));
        }
    } else if (state.busy) {
        list = std::move(list).child(list_note(core::text::reading_the_list, language, palette));
    }

    auto body = kelv::div()
                    .flex_col()
                    .gap(10)
                    .px(20)
                    .pb(16)
                    .child(crumb_bar(state, language, palette, cx))
                    .child(std::move(list));
    if (state.error) body = std::move(body).child(sheet_error_line(*state.error, palette));

    // The buttons act on the file selected when the sheet was drawn.
    const std::optional<core::ArchiveEntry> file = state.busy ? std::nullopt : selected_archive_file(view);
    const auto extract = [&](bool preview) {
        return on_view(cx, [path = file ? file->path : std::string(), preview](ExplorerView& v, SheetCx& cx) {
            if (!path.empty()) extract_archive_entry(v, path, preview, cx);
        });
    };
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_close_button(language, close_sheet_click(cx), "arc-close", palette));
    buttons.push_back(uikit::secondary_button({.on_click = extract(true),
                                               .id = "arc-preview",
                                               .label = std::string(core::ui_text(language, core::text::preview)),
                                               .height = 28,
                                               .enabled = file && previewable_entry(*file)},
                                              palette));
    buttons.push_back(
        uikit::primary_button({.on_click = extract(false),
                               .id = "arc-extract",
                               .label = std::string(core::ui_text(language, core::text::extract_selected_file)),
                               .height = 28,
                               .enabled = file.has_value()},
                              palette));
    return uikit::dialog_card(
        {.title = std::string(core::path_file_name(state.archive_path)), .icon = "inbox", .width = 720}, kelv::div(),
        std::move(body), {}, std::move(buttons), palette);
}

} // namespace vorna::ui::sheet
