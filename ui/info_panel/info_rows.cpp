#include "ui/info_panel/info_rows.h"

#include <cmath>
#include <limits>

#include "core/path/path.h"
#include "core/stores/tag_names.h"
#include "core/text/bridge_share.h"
#include "core/text/date_format.h"
#include "core/text/kind_names.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "platform/app_env/adapters.h"

namespace vorna::ui {

namespace {

// Whole seconds toward zero; NaN counts as 0 and times past the 64-bit range
// take its end.
std::int64_t whole_seconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    if (seconds >= 9.2233720368547748e18) return std::numeric_limits<std::int64_t>::max();
    if (seconds <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(seconds);
}

std::string date_value(const InfoRowContext& context, double seconds) {
    return core::format_date_long(context.language, whole_seconds(seconds), context.utc_offset_seconds);
}

std::string kind_text(core::UiLanguage language, const core::Entry& entry) {
    const std::string korean = entry.kind_label != 0 ? core::kind_name_ko(entry.kind_label, entry.name())
                                                     : core::kind_name_ko(entry.name(), entry.is_file);
    return core::localized_kind_name(language, korean);
}

// Where a Trash item came from: the Trash listing keeps it apart from the
// description.
const core::OptionalText& trash_origin(const core::Entry& entry) {
    return entry.original_location() ? entry.original_location() : entry.description();
}

} // namespace

std::string info_subtitle(core::UiLanguage language, const core::Entry& entry) {
    std::string kind = kind_text(language, entry);
    if (!entry.is_file || !entry.size) return kind;
    std::string size = core::format_byte_size(language, *entry.size);
    return kind.empty() ? size : kind + " · " + size;
}

std::string info_where(core::UiLanguage language, std::string_view path) {
    const std::optional<std::string> parent = core::path_parent(path);
    if (!parent) return {};
    if (auto share = core::bridge_place_name(language, *parent)) return std::move(*share);
    const std::string_view name = core::path_file_name(*parent);
    return name.empty() ? *parent : std::string(name);
}

std::optional<std::string> info_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    return std::string(name.substr(dot));
}

std::vector<PropertyRow> info_main_rows(const InfoRowContext& context, const core::Entry& entry) {
    namespace text = core::text;
    std::vector<PropertyRow> rows;
    rows.push_back({text::info_kind, kind_text(context.language, entry)});
    if (entry.is_file && entry.size)
        rows.push_back({text::info_size, core::format_byte_size(context.language, *entry.size)});
    if (entry.modified) rows.push_back({text::info_modified, date_value(context, *entry.modified)});
    if (entry.created) rows.push_back({text::info_created, date_value(context, *entry.created)});
    if (entry.added()) {
        rows.push_back(
            {context.in_trash ? text::info_date_deleted : text::info_date_added, date_value(context, *entry.added())});
    }
    if (!context.in_trash) {
        rows.push_back({text::info_where, info_where(context.language, entry.path)});
    } else if (const auto& origin = trash_origin(entry); origin && !origin->empty()) {
        rows.push_back({text::info_original_location, *origin});
    }
    if (context.in_folder && !entry.is_file) rows.push_back({text::info_folder_size, context.folder_size});
    if (!context.tags.empty()) {
        std::string joined;
        for (const std::string& tag : context.tags) {
            if (!joined.empty()) joined += ", ";
            joined += core::color_label_text(context.language, tag).value_or(tag);
        }
        rows.push_back({text::info_tags, std::move(joined)});
    }
    return rows;
}

std::vector<PropertyRow> info_more_rows(const InfoRowContext& context, const core::Entry& entry) {
    namespace text = core::text;
    std::vector<PropertyRow> rows;
    if (entry.is_file) {
        rows.push_back({text::info_name, std::string(entry.title())});
        if (std::optional<std::string> extension = info_extension(entry.name())) {
            rows.push_back({text::info_extension, std::move(*extension)});
        }
    }
    if (!context.in_trash && entry.description() && !entry.description()->empty()) {
        rows.push_back({text::info_description, *entry.description()});
    }
    rows.push_back({text::info_path, entry.path});
    return rows;
}

std::optional<PermissionRows> permission_rows_of(std::string_view path) {
    const platform::ModeAndOwnership status = platform::mode_and_ownership(path);
    if (status.owned == 2) return std::nullopt;
    return PermissionRows{.mode = status.mode, .editable = status.owned == 1};
}

} // namespace vorna::ui
