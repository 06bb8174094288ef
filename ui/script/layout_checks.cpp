#include "ui/script/layout_checks.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/workspace/saved_workspaces.h"
#include "ui/chrome/place_labels.h"
#include "ui/script/check_forms.h"
#include "ui/script/script_view_reads.h"

namespace vorna::ui {

namespace {

std::string_view column_key_name(core::ListColumn column) {
    return column == core::ListColumn::name ? std::string_view("name") : column_key(column);
}

// The counts of a JSON array, other elements skipped; none when it is no array.
std::optional<std::vector<std::uint64_t>> count_list_at(const ScriptStep& step, std::string_view key) {
    const core::json::JsonValue* value = step.member(key);
    if (value == nullptr || !value->is_array()) return std::nullopt;
    std::vector<std::uint64_t> counts;
    for (const core::json::JsonValue& element : value->as_array()) {
        if (element.kind() == core::json::JsonValue::Kind::unsigned_integer) counts.push_back(element.as_unsigned());
    }
    return counts;
}

std::string count_list_form(std::span<const std::uint64_t> counts) {
    return fmt::format("[{}]", fmt::join(counts, ", "));
}

// The store's names, or the window's own list when the store cannot be read.
std::vector<std::string> saved_workspace_names(const ExplorerView& view) {
    if (view.services.data_folder) {
        if (auto stored = core::load_saved_workspaces(core::saved_workspaces_path(*view.services.data_folder))) {
            return stored->names();
        }
    }
    return view.saved_workspaces.names();
}

CheckFailure check_column_widths(const CheckInput& in, CheckDetails& details) {
    const std::optional<std::string> key = in.step.path_arg("column", in.root);
    if (!key) return std::nullopt;
    const std::optional<double> width = in.step.number_arg("width");
    const std::optional<double> shown_width = in.step.number_arg("shown_width");
    if (!width && !shown_width) return std::nullopt;
    const std::optional<core::ListColumn> column = list_column_from_key(*key);
    if (!column) return "모르는 열 " + *key;
    if (width) {
        const double actual = in.view.screen.view_state.column_width(*column);
        if (std::abs(actual - *width) > 0.5) {
            return fmt::format("{} 열 너비 {} != {}", *key, script_number_form(actual), script_number_form(*width));
        }
        details.push_back(fmt::format("column {} width {}", *key, script_number_form(*width)));
    }
    if (shown_width) {
        const double actual = drawn_column_width(in.window, *column);
        if (std::abs(actual - *shown_width) > 1.5) {
            return fmt::format("{} 열이 그려진 너비 {} != {}", *key, script_number_form(actual),
                               script_number_form(*shown_width));
        }
        details.push_back(fmt::format("column {} shown_width {}", *key, script_number_form(*shown_width)));
    }
    return std::nullopt;
}

CheckFailure check_horizontal_scroll(const CheckInput& in, CheckDetails& details) {
    const HorizontalScroll scroll = details_horizontal_scroll(in.view);
    if (std::optional<double> expected = in.step.number_arg("h_offset")) {
        if (std::abs(scroll.position - *expected) > 1.5) {
            return fmt::format("가로 스크롤 위치 {} != {}", script_number_form(scroll.position),
                               script_number_form(*expected));
        }
        details.push_back("h_offset " + script_number_form(*expected));
    }
    if (std::optional<bool> expected = in.step.flag_arg("h_at_end")) {
        // A list that fits its pane cannot be scrolled to an end.
        const bool actual = scroll.largest > 0.5 && std::abs(scroll.position - scroll.largest) < 1.5;
        if (actual != *expected) {
            return fmt::format("가로 스크롤 끝 {} != {}", script_flag_form(actual), script_flag_form(*expected));
        }
        details.push_back(fmt::format("h_at_end {}", script_flag_form(*expected)));
    }
    if (std::optional<double> expected = in.step.number_arg("h_offset_min")) {
        if (scroll.position < *expected) {
            return fmt::format("가로 스크롤 위치 {} < {}", script_number_form(scroll.position),
                               script_number_form(*expected));
        }
        details.push_back("h_offset_min " + script_number_form(*expected));
    }
    if (std::optional<bool> expected = in.step.flag_arg("h_scroll")) {
        const bool actual = scroll.largest > 0.5;
        if (actual != *expected) {
            return fmt::format("가로 스크롤 {} != {}", script_flag_form(actual), script_flag_form(*expected));
        }
        details.push_back(fmt::format("h_scroll {}", script_flag_form(*expected)));
    }
    return std::nullopt;
}

} // namespace

std::optional<core::ListColumn> list_column_from_key(std::string_view key) {
    if (key == "name") return core::ListColumn::name;
    return parse_column_key(key);
}

CheckFailure check_layout_panes_columns(const CheckInput& in, CheckDetails& details) {
    const ScriptStep& step = in.step;
    const core::ScreenSnapshot snapshot = in.view.screen.pane_snapshots(false);
    const auto focused = std::ranges::find_if(snapshot.panes, &core::PaneSnapshot::focused);

    if (std::optional<std::string> expected = step.path_arg("layout", in.root)) {
        const std::string_view actual = snapshot.layout.name();
        if (actual != *expected) return fmt::format("배치 {} != {}", actual, *expected);
        details.push_back("layout " + *expected);
    }
    if (std::optional<std::uint64_t> expected = step.count_arg("panes")) {
        if (snapshot.panes.size() != *expected) return fmt::format("칸 {}개 != {}개", snapshot.panes.size(), *expected);
        details.push_back(fmt::format("panes {}", *expected));
    }
    if (std::optional<std::uint64_t> expected = step.count_arg("focused_pane")) {
        const std::optional<std::size_t> actual = focused == snapshot.panes.end()
                                                      ? std::nullopt
                                                      : std::optional<std::size_t>(focused - snapshot.panes.begin());
        if (actual != *expected) {
            return fmt::format("초점 칸 {} != {}", actual ? fmt::format("Some({})", *actual) : "None", *expected);
        }
        details.push_back(fmt::format("focused_pane {}", *expected));
    }
    if (std::optional<std::vector<std::string>> expected = expanded_list_at(step, "pane_folders", in.root)) {
        std::vector<std::string> actual;
        for (const core::PaneSnapshot& pane : snapshot.panes)
            actual.push_back(location_folder_path(pane.location));
        const bool equal = std::ranges::equal(
            actual, *expected, [](const std::string& a, const std::string& b) { return script_paths_equal(a, b); });
        if (!equal) return fmt::format("칸 폴더 {} != {}", script_list_form(actual), script_list_form(*expected));
        details.push_back("pane_folders " + script_list_form(*expected));
    }
    if (std::optional<std::vector<std::uint64_t>> expected = count_list_at(step, "tab_counts")) {
        std::vector<std::uint64_t> actual;
        for (const core::PaneSnapshot& pane : snapshot.panes)
            actual.push_back(pane.tabs.size());
        if (actual != *expected) {
            return fmt::format("칸별 탭 수 {} != {}", count_list_form(actual), count_list_form(*expected));
        }
        details.push_back("tab_counts " + count_list_form(*expected));
    }
    if (std::optional<std::vector<std::string>> expected = expanded_list_at(step, "saved_workspaces", in.root)) {
        const std::vector<std::string> actual = saved_workspace_names(in.view);
        if (actual != *expected) {
            return fmt::format("저장한 작업공간 {} != {}", script_list_form(actual), script_list_form(*expected));
        }
        details.push_back("saved_workspaces " + script_list_form(*expected));
    }
    if (std::optional<bool> expected = step.flag_arg("shared_view")) {
        if (snapshot.shared != *expected) {
            return fmt::format("공통 보기 {} != {}", script_flag_form(snapshot.shared), script_flag_form(*expected));
        }
        details.push_back(fmt::format("shared_view {}", script_flag_form(*expected)));
    }
    // The workspace always has a focused pane; the snapshot marks it.
    const core::PaneSnapshot& pane = focused != snapshot.panes.end() ? *focused : snapshot.panes.front();
    if (std::optional<std::string> expected = step.path_arg("view_mode", in.root)) {
        const std::string_view actual = view_mode_info(pane.settings.mode).name;
        if (actual != *expected) return fmt::format("보기 방식 {} != {}", actual, *expected);
        details.push_back("view_mode " + *expected);
    }
    if (CheckFailure failed = check_column_widths(in, details)) return failed;
    if (CheckFailure failed = check_horizontal_scroll(in, details)) return failed;
    if (std::optional<std::vector<std::string>> expected = expanded_list_at(step, "columns", in.root)) {
        std::vector<std::string> actual;
        for (core::ListColumn column : pane.visible_columns)
            actual.emplace_back(column_key_name(column));
        if (actual != *expected)
            return fmt::format("열 {} != {}", script_list_form(actual), script_list_form(*expected));
        details.push_back("columns " + script_list_form(*expected));
    }
    return std::nullopt;
}

} // namespace vorna::ui
