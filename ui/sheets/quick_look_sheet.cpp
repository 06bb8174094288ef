#include "ui/sheets/quick_look_sheet.h"

#include <algorithm>

#include "base/utf8.h"
#include "core/text/date_format.h"
#include "core/text/placeholders.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/thumbnail_workers.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"
#include "core/text/os_error_text.h"

namespace vorna::ui::sheet {

namespace {

namespace text = core::text;
using uikit::hsla;

constexpr float body_height = 340;
constexpr float picture_size = 560;
constexpr float picture_max_height = 316;

// Every opening gets its own number; a read that finds another opening's
// record in the view is dropped.
std::uint64_t next_opening = 0;

std::string ui(core::UiLanguage language, core::TextId id) {
    return std::string(core::ui_text(language, id));
}

// A line of the sheet's own words: a state without content.
kelv::AnyElement notice(std::string message, const uikit::Palette& p) {
    return kelv::div()
        .id("quick-look-notice")
        .role("status")
        .aria_label(message)
        .w_full()
        .py(28)
        .flex_row()
        .justify_center()
        .text_size(13)
        .text_color(hsla(p.text_secondary))
        .child(kelv::text(std::move(message)));
}

// The scrolling panel the content sits in.
kelv::AnyElement scroll_body(kelv::AnyElement content, const uikit::Palette& p) {
    return kelv::div()
        .id("quick-look-body")
        .w_full()
        .h(body_height)
        .flex_none()
        .p(12)
        .rounded(12)
        .bg(hsla(p.muted))
        .overflow_y_scroll()
        .child(std::move(content));
}

kelv::AnyElement folder_body(const core::ItemPreview::Folder& folder, core::UiLanguage language,
                             const uikit::Palette& p) {
    auto column = kelv::div().flex_col().gap(4);
    if (folder.names.empty()) {
        column = std::move(column).child(kelv::div()
                                             .text_size(12)
                                             .text_color(hsla(p.text_secondary))
                                             .child(kelv::text(ui(language, text::quick_look_empty_folder))));
    }
    for (std::size_t n = 0; n < folder.names.size(); ++n) {
        column = std::move(column).child(kelv::div()
                                             .id({"quick-look-name", n})
                                             .role("listitem")
                                             .aria_label(folder.names[n])
                                             .text_size(12)
                                             .text_color(hsla(p.text))
                                             .truncate()
                                             .child(kelv::text(folder.names[n])));
    }
    if (folder.truncated) {
        column = std::move(column).child(
            kelv::div()
                .id("quick-look-cut")
                .text_size(11)
                .text_color(hsla(p.text_faint))
                .child(kelv::text(core::fill_placeholders(core::ui_text(language, text::quick_look_first_items),
                                                          {{"n", std::to_string(core::preview_name_limit)}}))));
    }
    return scroll_body(std::move(column), p);
}

kelv::AnyElement text_body(const core::ItemPreview::Text& shown, core::UiLanguage language, const uikit::Palette& p) {
    auto column = kelv::div().flex_col().gap(8).child(kelv::div()
                                                          .id("quick-look-text")
                                                          .role("document")
                                                          .aria_label(shown.text)
                                                          .font_family("Consolas")
                                                          .text_size(12.5f)
                                                          .text_color(hsla(p.text))
                                                          .child(kelv::text(quick_look_display_text(shown.text))));
    if (shown.truncated) {
        column = std::move(column).child(kelv::div()
                                             .id("quick-look-cut")
                                             .text_size(11)
                                             .text_color(hsla(p.text_faint))
                                             .child(kelv::text(ui(language, text::quick_look_beginning_only))));
    }
    return scroll_body(std::move(column), p);
}

// What a kind without a picture shows: its icon with the name, size and date.
kelv::AnyElement kind_card(const QuickLook& record, core::UiLanguage language, std::int64_t utc_offset,
                           const uikit::Palette& p) {
    std::vector<std::string> facts{record.title};
    if (record.size) facts.push_back(core::format_byte_size(language, *record.size));
    if (record.modified)
        facts.push_back(core::format_date_long(language, static_cast<std::int64_t>(*record.modified), utc_offset));
    auto column = kelv::div().flex_col().items_center().gap(4);
    for (std::size_t n = 0; n < facts.size(); ++n) {
        column = std::move(column).child(kelv::div()
                                             .id({"quick-look-fact", n})
                                             .aria_label(facts[n])
                                             .text_size(n == 0 ? 13.f : 12.f)
                                             .text_color(hsla(n == 0 ? p.text : p.text_secondary))
                                             .child(kelv::text(facts[n])));
    }
    return kelv::div()
        .id("quick-look-kind")
        .w_full()
        .h(body_height)
        .flex_none()
        .flex_col()
        .items_center()
        .justify_center()
        .gap(10)
        .child(entry_icon_element(core::Entry::make(record.path, record.is_file), p, 96))
        .child(std::move(column));
}

kelv::AnyElement media_body(const QuickLook& record, core::UiLanguage language, std::int64_t utc_offset,
                            const uikit::Palette& p) {
    PreviewPicture made = request_preview_picture(record.path, record.title, record.modified, picture_size);
    std::shared_ptr<const kelv::ImageData> picture = std::move(made.image);
    if (!picture || picture->width == 0 || picture->height == 0) {
        // Only while a worker makes it: a picture that cannot be made never comes.
        if (made.pending) return scroll_body(notice(ui(language, text::quick_look_preparing), p), p);
        return kind_card(record, language, utc_offset, p);
    }
    // Never larger than 560 × 316, never enlarged.
    const float scale = std::min({1.f, picture_size / static_cast<float>(picture->width),
                                  picture_max_height / static_cast<float>(picture->height)});
    const float width = static_cast<float>(picture->width) * scale;
    const float height = static_cast<float>(picture->height) * scale;
    return scroll_body(kelv::div().size_full().flex_row().items_center().justify_center().child(
                           kelv::img(std::move(picture)).id("quick-look-picture").aria_label(record.title).w(width).h(height)),
                       p);
}

kelv::AnyElement file_body(const QuickLook& record, core::UiLanguage language, const uikit::Palette& p) {
    return kelv::div()
        .w_full()
        .h(body_height)
        .flex_none()
        .flex_col()
        .items_center()
        .justify_center()
        .gap(10)
        .child(entry_icon_element(core::Entry::make(record.path, record.is_file), p, 96))
        .child(notice(ui(language, text::quick_look_no_preview), p));
}

kelv::AnyElement body_of(const QuickLook& record, core::UiLanguage language, std::int64_t utc_offset,
                         const uikit::Palette& p) {
    if (!record.content) return notice(ui(language, text::quick_look_preparing), p);
    return std::visit(
        [&](const auto& shown) -> kelv::AnyElement {
            using S = std::decay_t<decltype(shown)>;
            if constexpr (std::is_same_v<S, core::ItemPreview::SymbolicLink>) {
                return notice(ui(language, text::quick_look_link), p);
            } else if constexpr (std::is_same_v<S, core::ItemPreview::Folder>) {
                return folder_body(shown, language, p);
            } else if constexpr (std::is_same_v<S, core::ItemPreview::Text>) {
                return text_body(shown, language, p);
            } else if constexpr (std::is_same_v<S, core::ItemPreview::Kind>) {
                return media_body(record, language, utc_offset, p);
            } else if constexpr (std::is_same_v<S, core::ItemPreview::Unknown>) {
                return file_body(record, language, p);
            } else {
                return notice(core::fill_placeholders(core::ui_text(language, text::quick_look_unreadable),
                                                      {{"error", core::error_text(language, shown.error)}}),
                              p);
            }
        },
        record.content->value);
}

} // namespace

void QuickLook::show(ExplorerView& view, const core::Entry& entry, SheetCx& cx) {
    QuickLook record{.path = entry.path,
                     .title = std::string(entry.name()),
                     .size = entry.size,
                     .modified = entry.modified,
                     .is_file = entry.is_file,
                     .opening = ++next_opening};
    open_sheet(view, Sheet{record}, cx);
    // A folder of a million names or a dead mount must not stop the window.
    cx.spawn([weak = cx.weak_entity(), record = std::move(record)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<core::ItemPreview> reading =
              app.background().spawn([path = record.path] { return core::item_preview(path); });
          record.content = std::make_shared<const core::ItemPreview>(co_await reading);
          weak.update(app.app(), [&](ExplorerView& view, SheetCx& cx) {
              const QuickLook* open = view.sheet ? view.sheet->get_if<QuickLook>() : nullptr;
              if (open == nullptr || open->opening != record.opening) return;
              view.sheet = Sheet{std::move(record)};
              cx.notify();
          });
      }).detach();
}

std::optional<kelv::AnyElement> QuickLook::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const uikit::Palette& p = view.palette;
    std::optional<std::string> message;
    if (is_file && size) {
        std::string formatted = core::format_byte_size(language, *size);
        if (!formatted.empty()) message = std::move(formatted);
    }
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_close_button(language, close_sheet_click(cx), "quick-close", p));
    buttons.push_back(uikit::primary_button(
        {.on_click = view_click(
             cx.weak_entity(),
             [path = path, folder = !is_file](ExplorerView& view, SheetCx& cx) {
                 close_sheet(view, cx);
                 if (folder) {
                     view.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{path}}}}, cx);
                 } else {
                     apply_effect(view, core::ScreenEffect{core::ScreenEffect::OpenFile{path}}, cx);
                 }
             }),
         .id = "quick-open",
         .label = ui(language, text::open),
         .height = 28},
        p));
    return uikit::dialog_card({.title = title, .message = std::move(message), .icon = "eye", .width = 600}, kelv::div(),
                              body_of(*this, language, view.utc_offset_seconds, p), {}, std::move(buttons), p);
}

std::string quick_look_display_text(std::string_view text) {
    constexpr std::size_t run_limit = 64;
    constexpr std::string_view zero_width_space = "\u200B";
    std::string shown;
    shown.reserve(text.size() + text.size() / run_limit * zero_width_space.size());
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool continuation = base::is_continuation_byte(text[at]);
        if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') {
            run = 0;
        } else if (!continuation && ++run > run_limit) {
            // Only before a character's first byte, so no character is split.
            shown += zero_width_space;
            run = 1;
        }
        shown += text[at];
    }
    return shown;
}

} // namespace vorna::ui::sheet
