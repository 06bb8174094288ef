#include "ui/listing/listing_cells.h"

#include <algorithm>
#include <cmath>

#include "core/locations/file_details.h"
#include "core/menus/command_payloads.h"
#include "core/stores/folder_colors.h"
#include "core/stores/tag_names.h"
#include "core/text/date_format.h"
#include "core/text/kind_names.h"
#include "core/text/name_display.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "uikit/file_icon.h"
#include "ui/listing/app_icons.h"
#include "ui/chrome/folder_color_store.h"
#include "ui/sidebar/tag_colors.h"

namespace vorna::ui {

namespace {

std::string date_text(core::UiLanguage language, const std::optional<double>& seconds, DateContext dates) {
    if (!seconds) return {};
    return core::format_date_compact(language, core::whole_seconds(*seconds), dates.current_year, dates.utc_offset);
}

constexpr std::size_t icon_tag_dots = 3;

std::string further_date_text(core::UiLanguage language, const core::Entry& entry, core::ListColumn column,
                              DateContext dates) {
    const std::optional<double>& own = column == core::ListColumn::created ? entry.created
                                       : column == core::ListColumn::lastUsed ? entry.last_used
                                                                              : entry.added();
    if (own) return date_text(language, own, dates);
    const core::FileDetails details = core::file_details(entry.path);
    return date_text(language,
                     column == core::ListColumn::created    ? details.created
                     : column == core::ListColumn::lastUsed ? details.last_used
                                                            : details.added,
                     dates);
}

} // namespace

std::string column_cell_text(core::UiLanguage language, const core::Entry& entry, core::ListColumn column,
                             DateContext dates) {
    using core::ListColumn;
    switch (column) {
    case ListColumn::name: return entry_title(entry);
    case ListColumn::modified: return date_text(language, entry.modified, dates);
    case ListColumn::created:
    case ListColumn::lastUsed:
    case ListColumn::added: return further_date_text(language, entry, column, dates);
    case ListColumn::kind: {
        const std::string korean = entry.kind_label != 0 ? core::kind_name_ko(entry.kind_label, entry.name())
                                                         : core::kind_name_ko(entry.name(), entry.is_file);
        return core::localized_kind_name(language, korean);
    }
    case ListColumn::size:
        if (!entry.is_file || !entry.size) return "--";
        return core::format_byte_size(language, *entry.size);
    case ListColumn::version:
    case ListColumn::description: return core::details_text_column(entry, column).value_or("");
    case ListColumn::tags: return {};
    }
    return {};
}

std::string tags_cell_text(core::UiLanguage language, std::span<const std::string> tags) {
    std::string text;
    for (const std::string& tag : tags) {
        if (!text.empty()) text += ", ";
        text += core::color_label_text(language, tag).value_or(tag);
    }
    return text;
}

std::string column_title(core::UiLanguage language, core::ListColumn column) {
    return std::string(core::ui_text(language, core::column_title(column)));
}

std::vector<core::ListColumn> details_column_order(const std::vector<core::ListColumn>& visible) {
    std::vector<core::ListColumn> order;
    order.reserve(visible.size() + 1);
    order.push_back(core::ListColumn::name);
    for (core::ListColumn column : visible) {
        if (column != core::ListColumn::name) order.push_back(column);
    }
    return order;
}

kelv::Div sized_column_cell(kelv::Div cell, core::ListColumn column, const core::ViewState& state, float narrowest) {
    const auto width = static_cast<float>(state.column_width(column));
    if (state.widths.contains(column)) return std::move(cell).flex_none().w(std::max(width, narrowest));
    // From its narrowest a column grows up to its default width, and the
    // names take what is left; the row wraps a column that does not fit at
    // its narrowest onto a line below, which the row's height leaves unseen.
    const bool names = column == core::ListColumn::name;
    return std::move(cell)
        .flex_basis(kelv::px(narrowest))
        .min_w(narrowest)
        .flex_grow(1)
        .flex_shrink(0)
        .max_w(names ? static_cast<float>(core::max_column_width)
                     : std::max(narrowest, static_cast<float>(core::default_column_width(column))));
}

float narrowest_table_width(const std::vector<core::ListColumn>& columns, const core::ViewState& state,
                            const ColumnMinimums& least) {
    // Columns the user sized keep their width, and the table scrolls sideways
    // to reach every column; without one, only the names are never wrapped away.
    float sized = 0, narrowest = 0;
    bool any_sized = false;
    for (core::ListColumn column : columns) {
        const bool own = state.widths.contains(column);
        any_sized = any_sized || own;
        sized += own ? std::max(static_cast<float>(state.column_width(column)), least[column]) : least[column];
    }
    if (any_sized) return sized;
    if (!columns.empty()) narrowest = least[columns.front()];
    return narrowest;
}

std::string entry_title(const core::Entry& entry) {
    return core::name_display_form(entry.title());
}

kelv::AnyElement entry_icon_element(const core::Entry& entry, const uikit::Palette& palette, float size,
                                    std::span<const std::string> tags) {
    kelv::AnyElement glyph;
    if (std::shared_ptr<const kelv::ImageData> app_icon = request_app_icon(entry, size)) {
        glyph = kelv::img(std::move(app_icon)).object_fit(kelv::ObjectFit::contain).w(size).h(size).flex_none();
    } else {
        const uikit::FileKind kind = uikit::file_kind_of(entry.name(), !entry.is_file);
        std::optional<uikit::Rgba> color;
        if (!entry.is_file) {
            // The label's colour follows the appearance, as the Customize Folder sheet's swatches do.
            if (std::optional<core::FolderColor> label = folder_color_of(entry.path))
                color = tag_color(core::folder_color_name(*label), palette.dark != 0);
        }
        glyph = uikit::kind_glyph(kind, palette, color, size);
    }
    auto dots = kelv::div().absolute().right(-3).bottom(-3).flex().flex_row();
    std::size_t count = 0;
    for (const std::string& tag : tags) {
        if (count == icon_tag_dots) break;
        if (!core::parse_color_label(tag)) continue;
        // Later dots overlap the earlier ones a little, as a stack.
        dots = std::move(dots).child(kelv::div().ml(count == 0 ? 0.f : -4.f).child(tag_color_dot(tag, palette)));
        ++count;
    }
    if (count == 0) return glyph;
    return kelv::div().relative_position().flex_none().w(size).h(size).child(std::move(glyph)).child(std::move(dots));
}

kelv::AnyElement tags_cell_element(core::UiLanguage language, std::span<const std::string> tags,
                                   const uikit::Palette& palette) {
    auto cell = kelv::div().flex().flex_row().items_center().gap(4).min_w(0);
    for (const std::string& tag : tags) cell = std::move(cell).child(tag_color_dot(tag, palette));
    return std::move(cell).child(kelv::div().min_w(0).truncate().child(kelv::text(tags_cell_text(language, tags))));
}

} // namespace vorna::ui
