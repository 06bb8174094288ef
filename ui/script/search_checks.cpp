#include "ui/script/search_checks.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/json/json_writer.h"
#include "ui/script/check_forms.h"
#include "ui/script/open_capture.h"

namespace vorna::ui {

namespace {

using core::json::JsonValue;

std::vector<std::string> hit_names(const SearchHitRows& session) {
    std::vector<std::string> names;
    names.reserve(session.rows.size());
    for (const SearchHitRow& row : session.rows) names.push_back(row.name);
    return names;
}

const SearchHitRow* hit_named(const SearchHitRows& session, std::string_view name) {
    const auto found = std::ranges::find(session.rows, name, &SearchHitRow::name);
    return found == session.rows.end() ? nullptr : &*found;
}

std::optional<std::string> raw_text(const JsonValue* object, std::string_view key) {
    const JsonValue* value = object != nullptr ? object->find(key) : nullptr;
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->as_string();
}

std::optional<std::uint64_t> count_of(const JsonValue* object, std::string_view key) {
    const JsonValue* value = object != nullptr ? object->find(key) : nullptr;
    if (value == nullptr) return std::nullopt;
    if (value->kind() == JsonValue::Kind::unsigned_integer) return value->as_unsigned();
    if (value->kind() == JsonValue::Kind::floating) {
        const double number = value->as_floating();
        if (number >= 0 && std::floor(number) == number && number < 1.8e19) return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

std::vector<std::string> raw_list(const JsonValue* object, std::string_view key) {
    const JsonValue* value = object != nullptr ? object->find(key) : nullptr;
    if (value == nullptr || !value->is_array()) return {};
    return json_string_list(value->as_array());
}

std::string optional_form(std::optional<std::uint32_t> page) {
    return page ? fmt::format("Some({})", *page) : std::string("None");
}

// The sub-keys of "search" that name one hit: snippet, page, detail, match count.
CheckFailure check_named_hits(const SearchHitRows& session, const JsonValue& search) {
    const auto missing = [](std::string_view name) { return fmt::format("결과에 {} 없음", name); };
    if (const JsonValue* snippet = search.find("snippet_contains")) {
        const std::optional<std::string> name = raw_text(snippet, "name");
        if (!name) return std::string("snippet_contains.name이 없습니다");
        const std::optional<std::string> text = raw_text(snippet, "text");
        if (!text) return std::string("snippet_contains.text가 없습니다");
        const SearchHitRow* hit = hit_named(session, *name);
        if (hit == nullptr) return missing(*name);
        const std::string shown = hit->snippet.value_or(std::string());
        if (shown.find(*text) == std::string::npos) {
            return fmt::format("{} 발췌 {}에 {} 없음", *name, script_quoted(shown), script_quoted(*text));
        }
    }
    if (const JsonValue* page = search.find("hit_page")) {
        const std::optional<std::string> name = raw_text(page, "name");
        if (!name) return std::string("hit_page.name이 없습니다");
        std::optional<std::uint32_t> expected;
        if (std::optional<std::uint64_t> n = count_of(page, "page")) expected = static_cast<std::uint32_t>(*n);
        const SearchHitRow* hit = hit_named(session, *name);
        if (hit == nullptr) return missing(*name);
        if (hit->page != expected) {
            return fmt::format("{} 쪽 {} != {}", *name, optional_form(hit->page), optional_form(expected));
        }
    }
    if (const JsonValue* detail = search.find("hit_detail_contains")) {
        const std::optional<std::string> name = raw_text(detail, "name");
        if (!name) return std::string("hit_detail_contains.name이 없습니다");
        const std::optional<std::string> text = raw_text(detail, "text");
        if (!text) return std::string("hit_detail_contains.text가 없습니다");
        const SearchHitRow* hit = hit_named(session, *name);
        if (hit == nullptr) return missing(*name);
        if (hit->detail.find(*text) == std::string::npos) {
            return fmt::format("{} 둘째 줄 {}에 {} 없음", *name, script_quoted(hit->detail), script_quoted(*text));
        }
    }
    if (const JsonValue* minimum = search.find("hit_count_min")) {
        const std::optional<std::string> name = raw_text(minimum, "name");
        if (!name) return std::string("hit_count_min.name이 없습니다");
        const std::optional<std::uint64_t> n = count_of(minimum, "n");
        if (!n) return std::string("hit_count_min.n이 없습니다");
        const SearchHitRow* hit = hit_named(session, *name);
        if (hit == nullptr) return missing(*name);
        if (hit->match_count < *n) return fmt::format("{} 낱말 횟수 {} < {}", *name, hit->match_count, *n);
    }
    return std::nullopt;
}

// Without separators: "/" and "\" become one kind, and the trailing ones go.
std::string normalized_root(std::string_view path) {
    std::string text(path);
    std::ranges::replace(text, '\\', '/');
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

std::string last_component(std::string_view entry) {
    const std::size_t cut = entry.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? entry : entry.substr(cut + 1));
}

} // namespace

CheckFailure check_script_search_hits(const SearchHitRows& session, const JsonValue* search) {
    if (search == nullptr || !search->is_object()) return std::nullopt;
    if (std::optional<std::string> query = raw_text(search, "query"); query && *query != session.query) {
        return fmt::format("질의 {} != {}", script_quoted(session.query), script_quoted(*query));
    }
    const std::vector<std::string> names = hit_names(session);
    for (const std::string& name : raw_list(search, "hits")) {
        if (std::ranges::find(names, name) == names.end()) {
            return fmt::format("결과에 {} 없음: {}", name, script_list_form(names));
        }
    }
    for (const std::string& name : raw_list(search, "absent")) {
        if (std::ranges::find(names, name) != names.end()) {
            return fmt::format("결과에 있으면 안 됨: {} ({})", name, script_list_form(names));
        }
    }
    if (std::optional<std::uint64_t> count = count_of(search, "count"); count && *count != names.size()) {
        return fmt::format("결과 수 {} != {}: {}", names.size(), *count, script_list_form(names));
    }
    return std::nullopt;
}

CheckFailure check_script_search(const CheckInput& in, CheckDetails& details) {
    const SearchView& search_view = in.view.search_view.read(in.app);
    if (const JsonValue* search = in.step.member("search")) {
        if (!search_view.results) return std::string(search_check_text::no_session);
        const SearchHitRows session =
            search_hit_rows_of(*search_view.results, in.view.search_state.query, in.view.language());
        if (std::optional<std::string> mode = raw_text(search, "mode")) {
            const bool expected = *mode == "content";
            if (expected != session.content) {
                return fmt::format("검색 방식 content={} != {}", script_flag_form(session.content), *mode);
            }
        }
        if (CheckFailure failed = check_script_search_hits(session, search)) return failed;
        if (search->is_object()) {
            if (CheckFailure failed = check_named_hits(session, *search)) return failed;
        }
        details.push_back("search " + core::json::to_json_compact(*search).value_or(std::string()));
    }
    if (in.step.flag_arg("index_roots_inside_start") == true) {
        const std::string start = normalized_root(in.root);
        if (search_view.results) {
            for (const std::string& folder : search_view.results->request.indexed_folders) {
                const std::string root = normalized_root(folder);
                if (root != start && !root.starts_with(start + "/")) {
                    return fmt::format("색인 폴더 {}이(가) 시작 폴더 {} 밖입니다", root, start);
                }
            }
        }
        details.emplace_back("index_roots_inside_start");
    }
    if (const JsonValue* opened = in.step.member("opened")) {
        std::vector<std::string> names;
        for (const std::string& entry : scripted_opens()) names.push_back(last_component(entry));
        if (opened->is_array()) {
            for (const std::string& item : json_expanded_string_list(opened->as_array(), in.root)) {
                if (std::ranges::find(names, item) == names.end()) {
                    return fmt::format("열린 항목 {}에 {} 없음", script_list_form(names), item);
                }
            }
        }
        details.emplace_back("opened");
    }
    if (in.step.flag_arg("opened_none") == true) {
        const std::vector<std::string> entries = scripted_opens();
        if (!entries.empty()) return fmt::format("열린 항목이 있으면 안 됨: {}", script_list_form(entries));
        details.emplace_back("opened_none");
    }
    return std::nullopt;
}

CheckFailure check_search_held(const CheckInput& in, CheckDetails& details) {
    const std::optional<bool> expected = in.step.flag_arg("search_held");
    if (!expected) return std::nullopt;
    const bool actual = in.view.search_view.read(in.app).inputs.on_hold;
    if (actual != *expected) {
        return fmt::format("검색 보류 {} != {}", script_flag_form(actual), script_flag_form(*expected));
    }
    details.push_back(fmt::format("search_held {}", script_flag_form(*expected)));
    return std::nullopt;
}

std::expected<FixtureHit, std::string> read_fixture_hit(const JsonValue& element, std::string_view root) {
    const JsonValue* path = element.is_object() ? element.find("path") : nullptr;
    if (path == nullptr || !path->is_string()) return std::unexpected(std::string(search_check_text::fixture_without_path));
    FixtureHit hit{.path = expand_script_placeholders(path->as_string(), root)};
    if (const JsonValue* snippet = element.find("snippet"); snippet != nullptr && snippet->is_string()) {
        hit.snippet = snippet->as_string();
    }
    if (const JsonValue* seconds = element.find("seconds"); seconds != nullptr && seconds->is_number()) {
        hit.seconds = seconds->as_double();
    }
    if (const JsonValue* page = element.find("page"); page != nullptr && page->is_number()) {
        const double number = page->as_double();
        if (!(number > 0)) hit.page = 0; // negative and NaN
        else if (number >= 4294967295.0) hit.page = 4294967295u;
        else hit.page = static_cast<std::uint32_t>(number);
    }
    return hit;
}

} // namespace vorna::ui
