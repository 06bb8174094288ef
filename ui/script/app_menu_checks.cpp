#include "ui/script/app_menu_checks.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <variant>

#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/text/debug_form.h"
#include "platform/probes/small_file.h"
#include "platform/core_os/path_calls.h"
#include "ui/script/drag_probes.h"
#include "ui/script/script_access.h"
#include "ui/shell/about_window.h"

namespace vorna::ui {

namespace {

constexpr const char* settings_request_log = "VORNA_SETTINGS_REQUEST_LOG";

// The open About window's title and version line.
std::optional<std::pair<std::string, std::string>> about_shown(kelv::App& app) {
    const AboutHost* host = app.try_global<AboutHost>();
    if (host == nullptr || !host->about || app.window(host->about->window) == nullptr) return std::nullopt;
    const std::optional<kelv::Entity<AboutWindow>> view = host->about->view.upgrade();
    if (!view) return std::nullopt;
    const AboutWindow& about = view->read(app);
    return std::pair{about.title, about.body};
}

std::string menu_label(const kelv::MenuItem& item) {
    return std::visit(
        [](const auto& value) -> std::string {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, kelv::MenuItem::Separator>) {
                return "-";
            } else if constexpr (std::is_same_v<V, std::vector<kelv::Menu>>) {
                return value.empty() ? std::string() : value.front().name;
            } else {
                return value.name;
            }
        },
        item.item);
}

// Lines as separated by line feeds; a last line feed adds no line.
std::size_t line_count(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t lines = static_cast<std::size_t>(std::ranges::count(text, '\n'));
    if (text.back() != '\n') ++lines;
    return lines;
}

} // namespace

std::vector<std::string> actions_bound_to(const kelv::Keymap& keymap, const kelv::Keystroke& keystroke) {
    std::vector<std::string> names;
    const std::vector<kelv::KeyBinding>& bindings = keymap.bindings();
    for (auto binding = bindings.rbegin(); binding != bindings.rend(); ++binding) {
        if (binding->keystrokes.size() != 1 || !binding->keystrokes.front().matches(keystroke)) continue;
        if (binding->action) names.emplace_back(binding->action->name());
    }
    return names;
}

kelv::Task<StepOutcome> run_about_close_step(StepCall call) {
    (void)with_script_app(call.app, [](kelv::App& app) {
        AboutHost* host = app.try_global<AboutHost>();
        if (host == nullptr || !host->about) return;
        const kelv::WindowId window = host->about->window;
        host->about.reset();
        if (app.window(window) != nullptr) app.close_window(window);
    });
    co_return StepOutcome::done();
}

kelv::Task<StepOutcome> run_expect_about_step(StepCall call) {
    const ScriptStep step(&call.step);
    ScriptAccess<std::optional<std::pair<std::string, std::string>>> shown =
        with_script_app(call.app, [](kelv::App& app) { return about_shown(app); });
    if (!shown) co_return StepOutcome::failed(shown.error());
    std::vector<std::string> mismatches;
    if (const std::optional<bool> window = step.flag_arg("window"); window && *window != shown->has_value()) {
        mismatches.push_back(fmt::format("창 {}", shown->has_value()));
    }
    const std::optional<std::string> title = *shown ? std::optional((*shown)->first) : std::nullopt;
    const std::optional<std::string> version = *shown ? std::optional((*shown)->second) : std::nullopt;
    if (const std::optional<std::string> expected = step.text_arg("title"); expected && title != *expected) {
        mismatches.push_back("제목 " + core::debug_form(title));
    }
    if (const std::optional<std::string> part = step.text_arg("version_contains");
        part && (!version || version->find(*part) == std::string::npos)) {
        mismatches.push_back("버전 " + core::debug_form(version));
    }
    if (!mismatches.empty()) co_return StepOutcome::failed(fmt::format("{}", fmt::join(mismatches, ", ")));
    co_return StepOutcome::done(core::debug_form(*shown));
}

kelv::Task<StepOutcome> run_expect_app_key_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::optional<std::string> key = step.text_arg("key");
    if (!key) co_return StepOutcome::failed("key가 없습니다");
    const std::optional<std::string> action = step.text_arg("action");
    if (!action) co_return StepOutcome::failed("action이 없습니다");
    const std::expected<kelv::Keystroke, kelv::Error> keystroke = kelv::parse_keystroke(*key);
    if (!keystroke) co_return StepOutcome::failed(keystroke.error().chain());
    const std::optional<kelv::WindowId> window = script_view_window(call.app, call.view);
    if (!window) co_return StepOutcome::failed(std::string(access_text::window_not_found));
    ScriptAccess<std::vector<std::string>> bound = update_script_window(
        call.app, *window, [&](kelv::Window&, kelv::App& app) { return actions_bound_to(app.keymap(), *keystroke); });
    if (!bound) co_return StepOutcome::failed(bound.error());
    for (const std::string& name : *bound) {
        const std::size_t cut = name.rfind("::");
        const std::string_view short_name =
            cut == std::string::npos ? std::string_view(name) : std::string_view(name).substr(cut + 2);
        if (short_name == *action) co_return StepOutcome::done(fmt::format("{} -> {}", *key, *action));
    }
    co_return StepOutcome::failed(fmt::format("{}에 묶인 동작 {}, 기대 {}", *key, core::debug_form(*bound), *action));
}

kelv::Task<StepOutcome> run_expect_app_menu_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::optional<std::string> wanted = step.text_arg("menu");
    ScriptAccess<std::vector<kelv::Menu>> menus =
        with_script_app(call.app, [](kelv::App& app) { return app.platform().menus(); });
    if (!menus) co_return StepOutcome::failed(menus.error());
    if (menus->empty()) co_return StepOutcome::failed("메뉴가 올라가 있지 않습니다");
    const auto menu = wanted ? std::ranges::find(*menus, *wanted, &kelv::Menu::name) : menus->begin();
    if (menu == menus->end())
        co_return StepOutcome::failed(fmt::format("메뉴 {}가 없습니다", core::debug_form(wanted)));
    const core::json::JsonValue* items = step.member("items");
    if (items == nullptr || !items->is_array()) co_return StepOutcome::failed("items가 없습니다");
    const std::vector<std::string> expected = step.string_list_arg("items");
    std::vector<std::string> labels;
    for (const kelv::MenuItem& item : menu->items)
        labels.push_back(menu_label(item));
    if (labels != expected) {
        co_return StepOutcome::failed(
            fmt::format("메뉴 항목 {}, 기대 {}", core::debug_form(labels), core::debug_form(expected)));
    }
    co_return StepOutcome::done(fmt::format("{}", fmt::join(labels, " | ")));
}

kelv::Task<StepOutcome> run_expect_settings_requests_step(StepCall call) {
    const ScriptStep step(&call.step);
    const char* log = std::getenv(settings_request_log);
    std::size_t requests = 0;
    if (log != nullptr) {
        if (const std::optional<std::string> text = platform::read_small_file(log)) requests = line_count(*text);
    }
    const std::optional<std::uint64_t> count = step.count_arg("count");
    if (!count) co_return StepOutcome::failed("count가 없습니다");
    if (log != nullptr && step.is_true("clear")) (void)platform::remove_entry(log);
    if (requests != *count) co_return StepOutcome::failed(fmt::format("요청 {}회, 기대 {}회", requests, *count));
    co_return StepOutcome::done(fmt::format("설정 열기 요청 {}회", requests));
}

} // namespace vorna::ui
