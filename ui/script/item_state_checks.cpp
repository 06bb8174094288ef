#include "ui/script/item_state_checks.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/path/path.h"
#include "core/scope/path_resolution.h"
#include "core/stores/folder_colors.h"
#include "core/text/ui_text.h"
#include "platform/app_env/adapters.h"
#include "ui/chrome/folder_color_store.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/info_panel/info_panel_view.h"
#include "ui/script/check_forms.h"
#include "ui/sheets/quick_look_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

using core::json::JsonValue;

// A sub-key read of a nested object; none when the value is no object.
std::optional<std::string> sub_text(const JsonValue& value, std::string_view key, std::string_view root) {
    return value.is_object() ? ScriptStep(&value).path_arg(key, root) : std::nullopt;
}
std::optional<std::string> sub_raw_text(const JsonValue& value, std::string_view key) {
    return value.is_object() ? ScriptStep(&value).text_arg(key) : std::nullopt;
}
std::vector<std::string> sub_names(const JsonValue& value, std::string_view key, std::string_view root) {
    return value.is_object() ? expanded_list_at(ScriptStep(&value), key, root).value_or(std::vector<std::string>{})
                             : std::vector<std::string>{};
}

std::string optional_form(const std::optional<std::string>& text) {
    return text ? "Some(" + script_quoted(*text) + ")" : "None";
}

std::string color_form(std::optional<core::FolderColor> color) {
    if (!color) return "None";
    std::string name(core::folder_color_name(*color));
    name.front() = static_cast<char>(name.front() - 'a' + 'A');
    return "Some(" + name + ")";
}

// The debug form of a JSON value, as an expected button is written.
std::string json_debug_form(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::null: return "Null";
    case JsonValue::Kind::boolean: return fmt::format("Bool({})", script_flag_form(value.as_bool()));
    case JsonValue::Kind::unsigned_integer:
    case JsonValue::Kind::signed_integer:
    case JsonValue::Kind::floating: return fmt::format("Number({})", script_number_form(value.as_double()));
    case JsonValue::Kind::string: return fmt::format("String({})", script_quoted(value.as_string()));
    case JsonValue::Kind::array: {
        std::string items;
        for (const JsonValue& element : value.as_array()) items += (items.empty() ? "" : ", ") + json_debug_form(element);
        return "Array([" + items + "])";
    }
    case JsonValue::Kind::object: {
        std::string members;
        for (const core::json::JsonMember& member : value.as_object())
            members += (members.empty() ? "" : ", ") + script_quoted(member.key) + ": " + json_debug_form(member.value);
        return "Object({" + members + "})";
    }
    }
    return "Null";
}

struct QuickLookShown {
    std::string kind;
    std::string text;
};

std::optional<QuickLookShown> quick_look_content(const ExplorerView& view) {
    const sheet::QuickLook* shown = view.sheet ? view.sheet->get_if<sheet::QuickLook>() : nullptr;
    if (shown == nullptr || !shown->content) return std::nullopt;
    return std::visit(
        [](const auto& content) -> QuickLookShown {
            using C = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<C, core::ItemPreview::SymbolicLink>) return {"link", ""};
            if constexpr (std::is_same_v<C, core::ItemPreview::Folder>) {
                std::string names;
                for (const std::string& name : content.names) names += (names.empty() ? "" : "\n") + name;
                return {"folder", names};
            }
            if constexpr (std::is_same_v<C, core::ItemPreview::Text>) return {"text", content.text};
            if constexpr (std::is_same_v<C, core::ItemPreview::Kind>) return {"media", ""};
            if constexpr (std::is_same_v<C, core::ItemPreview::Unknown>) return {"file", ""};
            if constexpr (std::is_same_v<C, core::ItemPreview::Error>) return {"error", content.error.display_text()};
        },
        shown->content->value);
}

CheckFailure check_quick_look(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<QuickLookShown> shown = quick_look_content(in.view);
    if (!shown) return std::string("빠른 보기 내용이 없습니다");
    if (std::optional<std::string> kind = sub_text(value, "kind", in.root); kind && *kind != shown->kind)
        return fmt::format("빠른 보기 종류 {} != {} ({})", shown->kind, *kind, shown->text);
    if (std::optional<std::string> part = sub_text(value, "contains", in.root);
        part && shown->text.find(*part) == std::string::npos)
        return fmt::format("빠른 보기 내용 {}에 {} 없음", script_quoted(shown->text), script_quoted(*part));
    details.push_back("quick_look " + shown->kind);
    return std::nullopt;
}

CheckFailure check_shelf(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    std::vector<std::string> names;
    for (const std::string& path : in.view.shelf_files) names.emplace_back(core::path_file_name(path));
    for (const std::string& name : sub_names(value, "has", in.root)) {
        if (std::ranges::find(names, name) == names.end())
            return fmt::format("보관함 {}에 {} 없음", script_list_form(names), name);
    }
    for (const std::string& name : sub_names(value, "lacks", in.root)) {
        if (std::ranges::find(names, name) != names.end())
            return fmt::format("보관함 {}에 {}이(가) 있으면 안 됨", script_list_form(names), name);
    }
    details.push_back("shelf");
    return std::nullopt;
}

CheckFailure check_folder_color(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<std::string> path = sub_text(value, "path", in.root);
    if (!path) return std::string("folder_color.path가 없습니다");
    const std::optional<std::string> color = sub_text(value, "color", in.root);
    if (!color) return std::string("folder_color.color가 없습니다");
    std::optional<core::FolderColor> expected;
    if (*color != "default") {
        expected = core::parse_folder_color(*color);
        if (!expected) return "모르는 색 " + *color;
    }
    const std::optional<core::FolderColor> actual = folder_color_of(*path);
    if (actual != expected) return fmt::format("{} 폴더 색 {} != {}", *path, color_form(actual), color_form(expected));
    details.push_back(fmt::format("folder_color {} {}", *path, color_form(expected)));
    return std::nullopt;
}

CheckFailure check_mode(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<std::string> path = sub_text(value, "path", in.root);
    if (!path) return std::string("mode.path가 없습니다");
    const std::optional<std::string> expected = sub_text(value, "value", in.root);
    if (!expected) return std::string("mode.value가 없습니다");
    const platform::ModeAndOwnership read = platform::mode_and_ownership(*path);
    if (read.owned == 2) return std::string("권한을 읽지 못했습니다");
    const std::string actual = fmt::format("{:03o}", read.mode & 0777);
    if (actual != *expected) return fmt::format("{} 권한 {} != {}", *path, actual, *expected);
    details.push_back(fmt::format("mode {} {}", *path, *expected));
    return std::nullopt;
}

CheckFailure check_link_target(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<std::string> path = sub_text(value, "path", in.root);
    if (!path) return std::string("link_target.path가 없습니다");
    const std::optional<std::string> expected = sub_text(value, "target", in.root);
    if (!expected) return std::string("link_target.target가 없습니다");
    const core::FsResult<std::string> target = core::read_link_text(*path);
    if (!target) return fmt::format("{}: {}", *path, target.error().display_text());
    std::string read = base::utf8_lossy(*target);
    std::string wanted = *expected;
    std::ranges::replace(read, '\\', '/');
    std::ranges::replace(wanted, '\\', '/');
    if (read != wanted) return fmt::format("{} 링크 대상 {} != {}", *path, *target, *expected);
    details.push_back("link_target " + *path);
    return std::nullopt;
}

// This platform keeps no hidden mark apart from the name.
CheckFailure check_hidden_flag(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<std::string> path = sub_text(value, "path", in.root);
    if (!path) return std::string("hidden_flag.path가 없습니다");
    const std::optional<bool> expected = value.is_object() ? ScriptStep(&value).flag_arg("value") : std::nullopt;
    if (!expected) return std::string("hidden_flag.value가 없습니다");
    if (*expected) return fmt::format("{} 숨김 false != true", *path);
    details.push_back(fmt::format("hidden_flag {} false", *path));
    return std::nullopt;
}

struct CloudLabels {
    std::string pill;
    std::optional<std::string> button;
};

std::optional<CloudLabels> cloud_labels(const ExplorerView& view, const kelv::App& app, const std::string& path) {
    const std::optional<core::CloudTexts> texts = core::cloud_status_texts(view.info_panel.read(app).cloud.find(path));
    if (!texts) return std::nullopt;
    CloudLabels labels{.pill = std::string(core::ui_text(view.language(), texts->status))};
    if (texts->action) labels.button = std::string(core::ui_text(view.language(), *texts->action));
    return labels;
}

CheckFailure check_cloud(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<std::string> name = sub_text(value, "name", in.root);
    if (!name) return std::string("cloud.name이 없습니다");
    const std::optional<core::Entry> entry = find_entry_by_name(in.view, *name);
    if (!entry) return not_in_list_text(*name);
    if (std::optional<std::string> state = sub_raw_text(value, "state")) {
        const std::string actual = script_cloud_status_name(in.view, in.app, entry->path);
        if (actual != *state) return fmt::format("{} iCloud 상태 {} != {}", *name, actual, *state);
    }
    const std::optional<CloudLabels> labels = cloud_labels(in.view, in.app, entry->path);
    if (std::optional<std::string> pill = sub_raw_text(value, "pill")) {
        const std::optional<std::string> actual = labels ? std::optional(labels->pill) : std::nullopt;
        if (actual != pill) return fmt::format("{} 상태 문구 {} != {}", *name, optional_form(actual), script_quoted(*pill));
    }
    if (const JsonValue* button = value.is_object() ? value.find("button") : nullptr) {
        const std::optional<std::string> actual = labels ? labels->button : std::nullopt;
        const bool holds = button->is_string() ? actual == button->as_string() : !actual;
        if (!holds) return fmt::format("{} 단추 문구 {} != {}", *name, optional_form(actual), json_debug_form(*button));
    }
    if (std::optional<std::string> part = sub_raw_text(value, "notice_contains")) {
        const std::string notice = in.view.sheets->notice.value_or("");
        if (notice.find(*part) == std::string::npos)
            return fmt::format("안내 {}에 {} 없음", script_quoted(notice), script_quoted(*part));
    }
    details.push_back("cloud " + *name);
    return std::nullopt;
}

CheckFailure check_folder_size(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<std::string> name = sub_text(value, "name", in.root);
    if (!name) return std::string("folder_size.name이 없습니다");
    const std::optional<std::uint64_t> bytes = value.is_object() ? ScriptStep(&value).count_arg("bytes") : std::nullopt;
    if (!bytes) return std::string("folder_size.bytes가 없습니다");
    const std::optional<core::Entry> entry = find_entry_by_name(in.view, *name);
    if (!entry) return not_in_list_text(*name);
    const FolderSize* size = measured_folder_size(in.view, *entry);
    if (size == nullptr) return std::string("폴더 크기를 아직 모릅니다");
    const bool complete = size->state == FolderSizeState::complete;
    if (!complete || size->summary.total_bytes != *bytes) {
        return fmt::format("{} 크기 {}(완료 {}) != {}", *name, size->summary.total_bytes, script_flag_form(complete),
                           *bytes);
    }
    details.push_back(fmt::format("folder_size {} {}", *name, *bytes));
    return std::nullopt;
}

using ItemCheck = CheckFailure (*)(const CheckInput&, const JsonValue&, CheckDetails&);
struct ItemCheckRow {
    std::string_view key;
    ItemCheck run;
};
constexpr ItemCheckRow item_checks[] = {
    {"quick_look", check_quick_look}, {"shelf", check_shelf},           {"folder_color", check_folder_color},
    {"mode", check_mode},             {"link_target", check_link_target}, {"hidden_flag", check_hidden_flag},
    {"cloud", check_cloud},           {"folder_size", check_folder_size},
};

} // namespace

std::string not_in_list_text(std::string_view name) {
    return fmt::format("목록에 {}이(가) 없습니다", name);
}

std::optional<core::Entry> find_entry_by_name(const ExplorerView& view, std::string_view name) {
    for (core::RowSnapshot& row : view.focused_pane().rows) {
        auto* entry = std::get_if<core::Entry>(&row.row);
        if (entry != nullptr && entry->name() == name) return std::move(*entry);
    }
    return std::nullopt;
}

const FolderSize* measured_folder_size(const ExplorerView& view, const core::Entry& entry) {
    const FolderSize* size = view.folder_sizes->find(entry.path, entry.modified);
    return size != nullptr && size->state != FolderSizeState::counting ? size : nullptr;
}

std::string script_cloud_status_name(const ExplorerView& view, const kelv::App& app, const std::string& path) {
    return std::string(view.info_panel.read(app).cloud.status_name(path));
}

CheckFailure check_item_state(const CheckInput& in, CheckDetails& details) {
    for (const ItemCheckRow& row : item_checks) {
        const JsonValue* value = in.step.member(row.key);
        if (value == nullptr) continue;
        if (CheckFailure failed = row.run(in, *value, details)) return failed;
    }
    return std::nullopt;
}

} // namespace vorna::ui
