#include "ui/listing/group_headers.h"

#include "base/utf8.h"
#include "core/text/counted_text.h"
#include "core/text/date_format.h"
#include "core/text/kind_names.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/text/unicode_case.h"
#include "kelv/element/media.h"
#include "ui/listing/listing_rows.h"
#include "ui/listing/pane_rows.h"

namespace vorna::ui {

namespace {

core::TextId size_bucket_text(core::SizeBucket bucket) {
    switch (bucket) {
    case core::SizeBucket::Unknown: return core::text::unknown_size;
    case core::SizeBucket::Empty: return core::text::size_empty;
    case core::SizeBucket::Below16KiB: return core::text::size_tiny;
    case core::SizeBucket::Below1MiB: return core::text::size_small;
    case core::SizeBucket::Below128MiB: return core::text::size_medium;
    case core::SizeBucket::Below1GiB: return core::text::size_large;
    case core::SizeBucket::Huge: return core::text::size_huge;
    }
    return core::text::unknown_size;
}

std::string text(core::UiLanguage language, core::TextId id) { return std::string(core::ui_text(language, id)); }

// The text with its first character in upper case.
std::string heading_case(std::string text) {
    if (text.empty()) return text;
    const std::size_t first = base::next_char_boundary(text, 0);
    return core::upper_case(std::string_view(text).substr(0, first)) + text.substr(first);
}

} // namespace

std::string group_header_label(core::UiLanguage language, const core::GroupKey& key) {
    return std::visit(
        [&](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, core::GroupKey::Folders>) {
                return text(language, core::text::folders_group);
            } else if constexpr (std::is_same_v<T, core::GroupKey::Kind>) {
                return core::localized_kind_name(language, value.label);
            } else if constexpr (std::is_same_v<T, core::GroupKey::Letter>) {
                return value.letter;
            } else if constexpr (std::is_same_v<T, core::GroupKey::Size>) {
                return text(language, size_bucket_text(value.bucket));
            } else {
                if (!value.date) return text(language, core::text::no_date);
                // Month names are written in lower case in Spanish and French, but a heading
                // that starts with one starts with a capital ("Diciembre de 2026").
                return heading_case(core::fill_placeholders(core::ui_text(language, core::text::month_and_year),
                                                            {{"year", std::to_string(value.date->year)},
                                                             {"month", core::month_label(language, value.date->month)}}));
            }
        },
        key.value);
}

kelv::AnyElement group_header_row(core::UiLanguage language, const PaneRows& rows, std::size_t index,
                                  const uikit::Palette& palette) {
    const core::GroupHeaderRow& header = *rows.group_header(index);
    const std::string label = group_header_label(language, header.key);
    const std::string count =
        core::fill_text(language, core::text::group_item_count, {{"n", std::to_string(header.count)}});
    return kelv::div()
        .id(kelv::ElementId("group", index))
        .role("heading")
        .aria_label(label)
        .w_full()
        .h(details_row_height)
        .flex()
        .flex_row()
        .items_center()
        .gap(8)
        .px(details_side_padding)
        .bg(uikit::hsla(palette.surface))
        .border_b(1)
        .border_color(uikit::hsla(palette.separator))
        .child(kelv::div().text_size(12).font_weight(kelv::FontWeight::semibold).child(kelv::text(label)))
        .child(kelv::div().text_size(11).text_color(uikit::hsla(palette.text_faint)).child(kelv::text(count)));
}

} // namespace vorna::ui
