#include "ui/script/text_checks.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/archive/archive_model.h"
#include "core/path/path.h"
#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/size_format.h"
#include "core/text/ui_text.h"
#include "ui/chrome/place_labels.h"
#include "ui/listing/group_headers.h"
#include "ui/listing/listing_cells.h"
#include "ui/script/check_forms.h"
#include "ui/script/script_view_reads.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

namespace {

namespace text_id {
constexpr core::TextId item_count = 156;
constexpr core::TextId alias_name = 491;
constexpr core::TextId alias_numbered = 492;
constexpr core::TextId trash = 493;
constexpr core::TextId trash_not_found = 494;
constexpr core::TextId trash_changed = 495;
constexpr core::TextId trash_name_taken = 496;
constexpr core::TextId choose_folder = 610;
} // namespace text_id

constexpr std::string_view no_menu = "열린 메뉴가 없습니다";
constexpr std::string_view no_highlighted_row = "열린 메뉴에 강조된 줄이 없습니다";
constexpr std::array<std::string_view, 6> language_short_names = {"Ko", "En", "Ja", "Es", "Fr", "De"};

// The item whose alias names are checked.
constexpr std::string_view alias_item = "/a/file";

std::string text_of(core::UiLanguage language, core::TextId id) {
    return std::string(core::ui_text(language, id));
}

std::string plain_alias_path(core::UiLanguage language) {
    const std::string parent = core::path_parent(alias_item).value_or("/");
    const std::string_view name = core::path_file_name(alias_item);
    return core::join_path(parent,
                           core::fill_placeholders(core::ui_text(language, text_id::alias_name), {{"name", name}}));
}

std::string numbered_alias_path(core::UiLanguage language) {
    const std::string parent = core::path_parent(alias_item).value_or("/");
    const std::string_view name = core::path_file_name(alias_item);
    const std::string plain = plain_alias_path(language);
    for (unsigned n = 2;; ++n) {
        const std::string number = std::to_string(n);
        std::string numbered =
            core::join_path(parent, core::fill_placeholders(core::ui_text(language, text_id::alias_numbered),
                                                            {{"name", name}, {"n", number}}));
        if (numbered != plain) return numbered;
    }
}

bool has_hangul_syllable(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = base::decode_utf8(text, at, code);
        if (length == 0) {
            ++at;
            continue;
        }
        if (code >= 0xAC00 && code <= 0xD7A3) return true;
        at += length;
    }
    return false;
}

// The names and messages the program makes, each as the view's language gives it.
struct FixedName {
    std::string_view key;
    std::string_view label; // of the failure message
    std::string (*actual)(core::UiLanguage language);
};
constexpr FixedName fixed_names[] = {
    {"compress_default_name", "압축 기본 이름",
     [](core::UiLanguage language) {
         return core::default_archive_name({"/a", "/b"}, language);
     }},
    {"favorite_error", "즐겨찾기 오류",
     [](core::UiLanguage language) { return text_of(language, text_id::choose_folder); }},
    {"alias_name", "가상본 이름", plain_alias_path},
    {"alias_name_numbered", "번호 붙은 가상본 이름", numbered_alias_path},
    {"trash_name", "trash_name", [](core::UiLanguage language) { return text_of(language, text_id::trash); }},
    {"trash_not_found", "trash_not_found",
     [](core::UiLanguage language) { return text_of(language, text_id::trash_not_found); }},
    {"trash_changed", "trash_changed",
     [](core::UiLanguage language) { return text_of(language, text_id::trash_changed); }},
    {"trash_name_taken", "trash_name_taken",
     [](core::UiLanguage language) { return text_of(language, text_id::trash_name_taken); }},
};

// One of the fixed names or messages: it must equal what the view's language gives.
CheckFailure check_name(const CheckInput& in, std::string_view key, std::string_view label,
                        std::string (*actual_of)(core::UiLanguage), CheckDetails& details) {
    const std::optional<std::string> expected = in.step.text_arg(key);
    if (!expected) return std::nullopt;
    const std::string actual = actual_of(in.view.language());
    if (actual != *expected) return fmt::format("{} {} != {}", label, script_quoted(actual), script_quoted(*expected));
    details.push_back(fmt::format("{} {}", key, script_quoted(*expected)));
    return std::nullopt;
}

CheckFailure check_language(const CheckInput& in, CheckDetails& details) {
    const std::optional<std::string> expected = in.step.text_arg("lang");
    if (!expected) return std::nullopt;
    const std::optional<core::UiLanguage> wanted = script_language_from_code(*expected);
    if (!wanted) return "lang은 ko, en, ja, es, fr, de 중 하나여야 합니다: " + script_quoted(*expected);
    const core::UiLanguage actual = in.view.language();
    if (actual != *wanted) {
        return fmt::format("언어 {} != {}", language_short_names.at(static_cast<std::size_t>(actual)), *expected);
    }
    details.push_back("lang " + *expected);
    return std::nullopt;
}

CheckFailure check_screen_texts(const CheckInput& in, CheckDetails& details) {
    const std::vector<std::string> present =
        string_list_at(in.step, "screen_text").value_or(std::vector<std::string>{});
    const std::vector<std::string> absent =
        string_list_at(in.step, "screen_text_absent").value_or(std::vector<std::string>{});
    const bool no_hangul = in.step.flag_arg("screen_text_no_hangul").value_or(false);
    if (present.empty() && absent.empty() && !no_hangul) return std::nullopt;

    const std::vector<std::string> screen = screen_texts(in.view, in.app);
    const auto shown = [&](const std::string& text) { return std::ranges::find(screen, text) != screen.end(); };
    if (!present.empty() || !absent.empty()) {
        for (const std::string& text : present) {
            if (!shown(text))
                return fmt::format("화면 문구에 {} 없음: {}", script_quoted(text), script_list_form(screen));
        }
        for (const std::string& text : absent) {
            if (shown(text)) return "화면 문구에 있으면 안 됨: " + script_quoted(text);
        }
        details.push_back(fmt::format("screen_text {} absent {}", script_list_form(present), script_list_form(absent)));
    }
    if (no_hangul) {
        std::vector<std::string> korean;
        std::ranges::copy_if(screen, std::back_inserter(korean), has_hangul_syllable);
        if (!korean.empty()) return "화면 문구에 한글이 남아 있음: " + script_list_form(korean);
        details.emplace_back("screen_text_no_hangul");
    }
    return std::nullopt;
}

std::string menu_row_form(const core::ContextMenuItem* row) {
    if (row == nullptr) return "None";
    return fmt::format("Some(({}, {}, {}))", script_quoted(row->label.text), script_flag_form(row->enabled),
                       script_flag_form(row->checked));
}

const core::ContextMenuItem* command_row(const ContextMenu& menu, std::string_view label) {
    const auto found = std::ranges::find_if(menu.items, [&](const core::ContextMenuItem& item) {
        return item.label.kind == core::MenuLabel::Item && item.label.text == label;
    });
    return found == menu.items.end() ? nullptr : &*found;
}

CheckFailure check_menu_flags(const CheckInput& in, CheckDetails& details) {
    const std::optional<ContextMenu>& menu = open_context_menu_of(in.view);
    if (std::optional<bool> expected = in.step.flag_arg("menu_open")) {
        if (menu.has_value() != *expected) {
            return fmt::format("메뉴 열림 {} != {}", script_flag_form(menu.has_value()), script_flag_form(*expected));
        }
        details.push_back(fmt::format("menu_open {}", script_flag_form(*expected)));
    }
    if (std::optional<bool> expected = in.step.flag_arg("menu_near_focus")) {
        bool actual = false;
        if (menu) {
            const std::optional<kelv::Bounds> row = focused_row_bounds(in.view, in.window);
            actual = row && row->contains(menu->position);
        }
        if (actual != *expected) {
            return fmt::format("메뉴가 초점 행 안에 열림 {} != {}", script_flag_form(actual),
                               script_flag_form(*expected));
        }
        details.push_back(fmt::format("menu_near_focus {}", script_flag_form(*expected)));
    }
    if (std::optional<std::string> expected = in.step.text_arg("menu_active")) {
        const core::ContextMenuItem* row = nullptr;
        if (menu && menu->highlighted && *menu->highlighted < menu->items.size())
            row = &menu->items[*menu->highlighted];
        if (row == nullptr || row->label.kind != core::MenuLabel::Item) return std::string(no_highlighted_row);
        if (row->label.text != *expected) {
            return fmt::format("강조된 메뉴 줄 {} != {}", script_quoted(row->label.text), script_quoted(*expected));
        }
        details.push_back("menu_active " + script_quoted(*expected));
    }
    return std::nullopt;
}

CheckFailure check_menu_lists(const CheckInput& in, CheckDetails& details) {
    const std::optional<ContextMenu>& menu = open_context_menu_of(in.view);
    for (const auto& [key, want] :
         {std::pair{std::string_view("menu_checked"), true}, std::pair{std::string_view("menu_unchecked"), false}}) {
        const std::vector<std::string> labels = in.step.string_list_arg(key);
        if (labels.empty()) continue;
        if (!menu) return std::string(no_menu);
        for (const std::string& label : labels) {
            const core::ContextMenuItem* row = command_row(*menu, label);
            if (row == nullptr || row->checked != want) {
                return fmt::format("메뉴 {} 체크 {} 아님: {}", script_quoted(label), script_flag_form(want),
                                   menu_row_form(row));
            }
        }
        details.push_back(fmt::format("{} {}", key, script_list_form(labels)));
    }
    if (const std::vector<std::string> labels = in.step.string_list_arg("menu_disabled"); !labels.empty()) {
        if (!menu) return std::string(no_menu);
        for (const std::string& label : labels) {
            const core::ContextMenuItem* row = command_row(*menu, label);
            if (row == nullptr || row->enabled) {
                return fmt::format("메뉴 {} 꺼짐 아님: {}", script_quoted(label), menu_row_form(row));
            }
        }
        details.push_back("menu_disabled " + script_list_form(labels));
    }
    if (const std::vector<std::string> labels = in.step.string_list_arg("menu_labels"); !labels.empty()) {
        if (!menu) return std::string(no_menu);
        std::vector<std::string> all;
        for (const core::ContextMenuItem& item : menu->items) {
            if (item.label.kind != core::MenuLabel::Separator) all.push_back(item.label.text);
        }
        for (const std::string& label : labels) {
            if (std::ranges::find(all, label) == all.end()) {
                return fmt::format("메뉴에 {} 없음: {}", script_quoted(label), script_list_form(all));
            }
        }
        details.push_back("menu_labels " + script_list_form(labels));
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> screen_texts(const ExplorerView& view, const kelv::App& app) {
    const core::UiLanguage language = view.language();
    const std::optional<std::string> home = home_dir();
    const core::PaneSnapshot pane = view.focused_pane();
    std::vector<std::string> texts;
    texts.push_back(location_title(language, pane.location, home));
    texts.push_back(search_field_placeholder(language, pane.location, home, content_search_mode(view)));
    texts.push_back(core::fill_text(language, text_id::item_count,
                                            {{"n", core::format_grouped_number(pane.entry_count, U',')}}));
    if (!view.command_bar_hidden) {
        for (std::string& label : command_bar_labels(view, pane, app).shown())
            texts.push_back(std::move(label));
    }
    for (std::string& label : shown_sidebar_labels(view, app))
        texts.push_back(std::move(label));

    const std::vector<core::ListColumn> columns = details_column_order(pane.visible_columns);
    for (core::ListColumn column : columns)
        texts.push_back(column_title(language, column));
    const DateContext dates{.current_year = view.current_year, .utc_offset = view.utc_offset_seconds};
    for (const core::RowSnapshot& row : pane.rows) {
        if (const auto* header = std::get_if<core::GroupHeaderRow>(&row.row)) {
            texts.push_back(group_header_label(language, header->key));
            continue;
        }
        const auto& entry = std::get<core::Entry>(row.row);
        for (core::ListColumn column : columns) {
            std::string cell;
            if (column == core::ListColumn::tags) {
                const auto tags = view.effects->listing_tags->find(core::path_key(entry.path));
                if (tags != view.effects->listing_tags->end()) cell = tags_cell_text(language, tags->second);
            } else {
                cell = column_cell_text(language, entry, column, dates);
            }
            if (!cell.empty()) texts.push_back(std::move(cell));
        }
    }
    return texts;
}

CheckFailure check_text_menu_and_names(const CheckInput& in, CheckDetails& details) {
    if (CheckFailure failed = check_language(in, details)) return failed;
    if (CheckFailure failed = check_screen_texts(in, details)) return failed;
    for (const FixedName& name : fixed_names) {
        if (CheckFailure failed = check_name(in, name.key, name.label, name.actual, details)) return failed;
    }
    if (CheckFailure failed = check_menu_flags(in, details)) return failed;
    return check_menu_lists(in, details);
}

} // namespace vorna::ui
