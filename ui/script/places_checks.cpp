#include "ui/script/places_checks.h"

#include <algorithm>
#include <stop_token>

#include <fmt/format.h>

#include "core/path/path.h"
#include "core/stores/tag_names.h"
#include "platform/app_env/shared_stores.h"
#include "ui/explorer/hub_global.h"
#include "ui/explorer/remote_connect.h"
#include "ui/script/check_forms.h"
#include "ui/script/check_support.h"
#include "ui/script/step_helpers.h"
#include "ui/script/transfer_checks.h"
#include "ui/sidebar/place_services.h"
#include "ui/sidebar/sidebar_sections.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/storage/storage_view.h"

namespace vorna::ui {

namespace {

using core::json::JsonValue;

constexpr std::string_view location_kinds[] = {"folder", "recent", "shared", "trash", "tag"};

std::optional<std::string> sub_path(const JsonValue& value, std::string_view key, std::string_view root) {
    return value.is_object() ? ScriptStep(&value).path_arg(key, root) : std::nullopt;
}
std::vector<std::string> sub_list(const JsonValue& value, std::string_view key, std::string_view root) {
    return value.is_object() ? ScriptStep(&value).path_list_arg(key, root) : std::vector<std::string>{};
}

std::string element_form(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::null: return "Null";
    case JsonValue::Kind::boolean: return fmt::format("Bool({})", script_flag_form(value.as_bool()));
    case JsonValue::Kind::unsigned_integer:
    case JsonValue::Kind::signed_integer:
    case JsonValue::Kind::floating: return fmt::format("Number({})", script_number_form(value.as_double()));
    case JsonValue::Kind::string: return fmt::format("String({})", script_quoted(value.as_string()));
    case JsonValue::Kind::array: return "Array " + json_list_form(value);
    case JsonValue::Kind::object: {
        std::string members;
        for (const core::json::JsonMember& member : value.as_object())
            members += (members.empty() ? "" : ", ") + script_quoted(member.key) + ": " + element_form(member.value);
        return "Object {" + members + "}";
    }
    }
    return "Null";
}

bool has_same_tag(const std::vector<std::string>& tags, std::string_view name) {
    return std::ranges::any_of(tags, [&](const std::string& tag) { return core::same_tag(tag, name); });
}

std::vector<std::string> sidebar_row_labels(const CheckInput& in) {
    const std::shared_ptr<const std::vector<SidebarRow>>& rows = in.view.sidebar.read(in.app).model;
    return rows ? sidebar_labels(*rows, in.view.language()) : std::vector<std::string>{};
}

CheckFailure check_tags(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<std::string> path = sub_path(value, "path", in.root);
    if (!path) return std::string("tags.path가 없습니다");
    const std::vector<std::string> names = sub_list(value, "names", in.root);
    std::vector<std::string> tags;
    if (in.view.services.tags) {
        auto read = in.view.services.tags->tags_of(*path);
        if (!read) return fmt::format("{} 태그를 읽지 못했습니다: {}", *path, read.error().display_text());
        tags = std::move(*read);
    }
    if (names.empty() && !tags.empty()) return fmt::format("{} 태그가 남아 있음: {}", *path, script_list_form(tags));
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        if (!has_same_tag(tags, name)) missing.push_back(name);
    }
    if (!missing.empty())
        return fmt::format("{} 태그 {}에 {} 없음", *path, script_list_form(tags), script_list_form(missing));
    details.push_back(fmt::format("tags {} {}", *path, script_list_form(names)));
    return std::nullopt;
}

CheckFailure check_index_tags(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::optional<std::string> path = sub_path(value, "path", in.root);
    if (!path) return std::string("index_tags.path가 없습니다");
    const std::vector<std::string> names = sub_list(value, "names", in.root);
    std::optional<std::vector<std::string>> entry;
    if (auto store = platform::load_tag_store()) {
        const core::TagIndex index = store->snapshot();
        if (const auto found = index.files.find(core::path_key(*path)); found != index.files.end())
            entry = found->second.tags;
    }
    const bool holds = entry ? !names.empty() && names.size() == entry->size() &&
                                   std::ranges::all_of(names, [&](const std::string& n) { return has_same_tag(*entry, n); })
                             : names.empty();
    if (!holds) {
        const std::string shown = entry ? "Some(" + script_list_form(*entry) + ")" : "None";
        return fmt::format("{} 앱 색인 태그 {} != {}", *path, shown, script_list_form(names));
    }
    details.push_back(fmt::format("index_tags {} {}", *path, script_list_form(names)));
    return std::nullopt;
}

bool ejectable(const ExplorerView& view, std::string_view path) {
    return view.services.places ? view.services.places->can_eject(path) : PlaceServices().can_eject(path);
}

CheckFailure check_root_volume(const CheckInput& in, CheckDetails& details) {
    const SidebarView& sidebar = in.view.sidebar.read(in.app);
    const std::string system = "/";
    std::expected<std::string, std::string> row = check_no_eject_on_root_volume(sidebar.volumes_read, system, sidebar.volumes);
    if (!row) return row.error();
    if (ejectable(in.view, system)) return fmt::format("시스템 볼륨 {}이(가) 꺼낼 수 있는 볼륨으로 판정됨", system);
    details.push_back(std::move(*row));
    return std::nullopt;
}

CheckFailure check_clipboard(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::vector<std::string> paths = sub_list(value, "paths", in.root);
    const bool cut = value.is_object() && ScriptStep(&value).is_true("cut");
    if (!in.view.services.file_clipboard) return clipboard_read_error("파일 클립보드가 없습니다");
    // A copy's write runs on a thread of its own and may take seconds: as a
    // paste does, the check reads once every write begun before it has ended.
    if (in.view.hub) in.view.hub->clipboard_writes.wait_written(in.view.hub->clipboard_writes.latest(), std::stop_token());
    const auto read = in.view.services.file_clipboard->read(std::stop_token());
    if (!read) return clipboard_read_error(read.error().text);
    if (!read->files) return clipboard_read_error(read->files.error().text);
    if (!*read->files) return std::string("시스템 클립보드에 파일이 없습니다");
    const core::ClipboardList& held = **read->files;
    const bool same = held.paths.size() == paths.size() && std::ranges::all_of(paths, [&](const std::string& path) {
        return std::ranges::any_of(held.paths, [&](const std::string& p) { return core::path_key(p) == core::path_key(path); });
    });
    if (!same) return fmt::format("클립보드 {} != {}", script_list_form(held.paths), script_list_form(paths));
    if (held.cut != cut) return fmt::format("클립보드 잘라내기 {} != {}", held.cut ? "Cut" : "Copy", script_flag_form(cut));
    details.push_back(fmt::format("clipboard_files {} cut={}", script_list_form(paths), script_flag_form(cut)));
    return std::nullopt;
}

CheckFailure check_storage(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const std::uint64_t least = value.is_object() ? ScriptStep(&value).count_arg("min_items").value_or(1) : 1;
    const StorageView& storage = in.view.storage.read(in.app);
    if (storage.error) return *storage.error;
    if (!storage.entries) return std::string("저장 공간 측정이 끝나지 않았습니다");
    if (storage.entries->size() < least) return fmt::format("저장 공간 항목 {}개 < {}개", storage.entries->size(), least);
    details.push_back(fmt::format("storage {}개", storage.entries->size()));
    return std::nullopt;
}

} // namespace

std::string json_list_form(const JsonValue& array) {
    std::string items;
    if (array.is_array()) {
        for (const JsonValue& element : array.as_array()) items += (items.empty() ? "" : ", ") + element_form(element);
    }
    return "[" + items + "]";
}

CheckFailure check_places_and_stores(const CheckInput& in, CheckDetails& details) {
    const ScriptStep& step = in.step;
    if (const JsonValue* tags = step.member("tags")) {
        if (CheckFailure failed = check_tags(in, *tags, details)) return failed;
    }
    if (const JsonValue* index = step.member("index_tags")) {
        if (CheckFailure failed = check_index_tags(in, *index, details)) return failed;
    }
    if (const JsonValue* wanted = step.member("sidebar_has"); wanted != nullptr && wanted->is_array()) {
        const std::vector<std::string> labels = sidebar_row_labels(in);
        for (const std::string& label : json_string_list(wanted->as_array())) {
            if (std::ranges::find(labels, label) == labels.end())
                return fmt::format("사이드바에 {} 줄이 없음: {}", label, script_list_form(labels));
        }
        details.push_back("sidebar_has " + json_list_form(*wanted));
    }
    if (step.flag_arg("airdrop_row_matches_platform") == true) {
        const std::vector<std::string> labels = sidebar_row_labels(in);
        const bool row = std::ranges::find(labels, "AirDrop") != labels.end();
        const bool platform = in.view.services.places && in.view.services.places->airdrop_available();
        if (row != platform)
            return fmt::format("AirDrop 줄 {} != 이 OS의 AirDrop {}", script_flag_form(row), script_flag_form(platform));
        details.push_back(fmt::format("airdrop_row {}", script_flag_form(row)));
    }
    if (const JsonValue* volume = step.member("volume_ejectable")) {
        const std::optional<std::string> path = sub_path(*volume, "path", in.root);
        if (!path) return std::string("volume_ejectable.path가 없습니다");
        const std::optional<bool> expected = volume->is_object() ? ScriptStep(volume).flag_arg("value") : std::nullopt;
        if (!expected) return std::string("volume_ejectable.value가 없습니다");
        const bool actual = ejectable(in.view, *path);
        if (actual != *expected)
            return fmt::format("{} 꺼내기 가능 {} != {}", *path, script_flag_form(actual), script_flag_form(*expected));
        details.push_back(fmt::format("volume_ejectable {} {}", *path, script_flag_form(*expected)));
    }
    if (step.flag_arg("no_eject_on_root_volume") == true) {
        if (CheckFailure failed = check_root_volume(in, details)) return failed;
    }
    if (std::optional<std::string> part = step.path_arg("server_error_contains", in.root)) {
        const std::optional<core::LocalizedMessage>& message = in.view.remote->dialog.message;
        if (!message) return std::string("서버 연결 오류 문구가 없습니다");
        const std::string text = message->render(in.view.language());
        if (text.find(*part) == std::string::npos)
            return fmt::format("서버 연결 오류 {}에 {} 없음", script_quoted(text), script_quoted(*part));
        details.push_back("server_error_contains " + script_quoted(*part));
    }
    if (std::optional<std::uint64_t> expected = step.count_arg("recent_servers")) {
        const std::size_t actual = in.view.remote->dialog.recent_servers.size();
        if (actual != *expected) return fmt::format("최근 서버 {}개 != {}개", actual, *expected);
        details.push_back(fmt::format("recent_servers {}", *expected));
    }
    if (std::optional<std::string> expected = step.text_arg("location_kind")) {
        const std::string_view actual = location_kinds[in.view.focused_pane(false).location.place.index()];
        if (actual != *expected) return fmt::format("위치 종류 {} != {}", actual, *expected);
        details.push_back("location_kind " + *expected);
    }
    if (const JsonValue* clipboard = step.member("clipboard_files")) {
        if (CheckFailure failed = check_clipboard(in, *clipboard, details)) return failed;
    }
    if (const JsonValue* storage = step.member("storage")) {
        if (CheckFailure failed = check_storage(in, *storage, details)) return failed;
    }
    if (std::optional<std::string> part = step.path_arg("pane_error_contains", in.root)) {
        const std::optional<std::string> error = in.view.focused_pane(false).error;
        if (!error) return std::string("목록 오류가 없습니다");
        if (error->find(*part) == std::string::npos)
            return fmt::format("목록 오류 {}에 {} 없음", script_quoted(*error), script_quoted(*part));
        details.push_back(fmt::format("pane_error_contains {} ({})", script_quoted(*part), *error));
    }
    if (const JsonValue* missing = step.member("list_missing"); missing != nullptr && missing->is_array()) {
        const std::vector<std::string> listed = focused_list_names(in.view);
        for (const std::string& name : json_expanded_string_list(missing->as_array(), in.root)) {
            if (std::ranges::find(listed, name) != listed.end())
                return fmt::format("목록에 {}이(가) 있으면 안 됨: {}", name, script_list_form(listed));
        }
        details.push_back("list_missing " + json_list_form(*missing));
    }
    return check_transfer_conditions(in, details);
}

} // namespace vorna::ui
