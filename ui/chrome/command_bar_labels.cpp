#include "ui/chrome/command_bar_labels.h"

#include <array>
#include <utility>

#include "base/utf8.h"

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/chrome/place_labels.h"

namespace vorna::ui {

namespace {

std::string filled(const std::string& text_template, const std::string& name) {
    return core::fill_placeholders(text_template, {{"name", name}});
}

// Shown at levels 0 and 1 only.
std::optional<std::string> unless_icons(std::uint8_t level, const std::string& label) {
    if (level >= 2) return std::nullopt;
    return label;
}

} // namespace

std::optional<std::string> CommandBarLabels::new_button() const {
    return unless_icons(level, new_label);
}
std::optional<std::string> CommandBarLabels::sort() const {
    if (level == 0) return filled(sort_template, sort_name);
    return unless_icons(level, sort_name);
}
std::optional<std::string> CommandBarLabels::view() const {
    if (level == 0) return filled(view_template, view_name);
    return unless_icons(level, view_name);
}
std::optional<std::string> CommandBarLabels::copy_to() const {
    if (level != 0 || !copy_target) return std::nullopt;
    return filled(copy_template, *copy_target);
}
std::optional<std::string> CommandBarLabels::split() const {
    return unless_icons(level, split_label);
}
std::optional<std::string> CommandBarLabels::info() const {
    return unless_icons(level, info_label);
}
std::optional<std::string> CommandBarLabels::storage() const {
    return unless_icons(level, storage_label);
}

std::vector<std::string> CommandBarLabels::shown() const {
    std::vector<std::string> labels;
    for (std::optional<std::string> label : {new_button(), sort(), view(), copy_to(), split(), info(), storage()}) {
        if (label) labels.push_back(std::move(*label));
    }
    return labels;
}

float command_bar_text_width(std::string_view text) {
    float width = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t code = 0;
        const std::size_t length = base::decode_utf8(text, at, code);
        at += length == 0 ? 1 : length; // a stray byte counts as one wide character
        // Latin letters with their accents ("é", "ñ", "ß") are as narrow as plain ones.
        width += length != 0 && code < 0x250 ? 7.54f : 13.0f;
    }
    return width;
}

bool command_bar_fits(const CommandBarLabels& labels, unsigned button_count, float available_width,
                      std::uint8_t level) {
    // A labelled button is its base width, plus 6 and the label when the
    // level shows one (the 6 counts even for an empty label).
    const auto button = [](float base, const std::optional<std::string>& label) {
        return label ? base + 6 + command_bar_text_width(*label) : base;
    };
    CommandBarLabels at = labels;
    at.level = level;
    std::vector<float> items = {
        30,                                        // leading space
        button(56, at.new_button()),               // New
        static_cast<float>(button_count) * 28 + 6, // the icon buttons
        button(48, at.sort()),                     // Sort
        button(48, at.view()),                     // View
        30,                                        // space
    };
    if (labels.copy_target) items.push_back(button(34, at.copy_to()));
    for (const float item : {8.f, button(51, at.split()), button(34, at.info()), 36.f, button(34, at.storage())}) {
        items.push_back(item);
    }
    float total = 24 + static_cast<float>(items.size() - 1) * 8;
    for (const float item : items)
        total += item;
    return available_width >= total;
}

CommandBarLabels command_bar_labels(core::UiLanguage language, const core::PaneSnapshot& pane,
                                    std::optional<std::string> copy_target_name, float available_width) {
    const auto text = [language](core::TextId id) { return std::string(core::ui_text(language, id)); };
    const core::TextId view_text = view_mode_info(pane.settings.mode).short_label;
    CommandBarLabels labels{
        .sort_name = text(pane.recent_order ? core::text::date_last_opened : column_label(pane.settings.sort_key)),
        .view_name = text(view_text),
        .copy_target = std::move(copy_target_name),
        .new_label = text(core::text::new_button),
        .sort_template = text(core::text::sort_named),
        .view_template = text(core::text::view_named),
        .copy_template = text(core::text::copy_to_named),
        .split_label = text(core::text::split_view),
        .info_label = text(core::text::info),
        .storage_label = text(core::text::storage),
    };
    if (available_width <= 0) return labels;
    labels.level = 2;
    for (std::uint8_t level = 0; level < 2; ++level) {
        if (command_bar_fits(labels, command_bar_icon_buttons, available_width, level)) {
            labels.level = level;
            break;
        }
    }
    return labels;
}

std::optional<std::string> copy_target_folder(const core::ExplorerWorkspace& workspace) {
    if (workspace.panes.size() < 2) return std::nullopt;
    const core::Pane& other = workspace.panes[(workspace.active_pane + 1) % workspace.panes.size()];
    const auto* folder = std::get_if<core::Location::Folder>(&other.tabs[other.active].current().place);
    if (folder == nullptr) return std::nullopt;
    return folder->path;
}

} // namespace vorna::ui
