#include "ui/script/drag_steps.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/os_error.h"
#include "core/path/path.h"
#include "core/text/debug_form.h"
#include "platform/core_os/path_calls.h"
#include "ui/explorer/drag_items.h"
#include "ui/script/drag_probes.h"
#include "ui/script/script_access.h"
#include "ui/script/script_path_guard.h"

namespace vorna::ui {

namespace {

using Item = DragOutCopy::Item;
using Milliseconds = ScriptDuration;

constexpr kelv::Point grab_nudge{12, 4};
constexpr float outside_x = -40;

std::string_view refusal_name(DragOutCopy::Refusal reason) {
    switch (reason) {
    case DragOutCopy::Refusal::empty:
        return "empty";
    case DragOutCopy::Refusal::not_local:
        return "not_local";
    case DragOutCopy::Refusal::missing:
        break;
    }
    return "missing";
}

std::string refusal_debug_text(const DragOutCopy::Refused& refused) {
    std::string out;
    switch (refused.reason) {
    case DragOutCopy::Refusal::empty:
        return "Empty";
    case DragOutCopy::Refusal::not_local:
        core::DebugTuple(out, "NotLocal").value(refused.path);
        break;
    case DragOutCopy::Refusal::missing:
        core::DebugTuple(out, "Missing").value(refused.path);
        break;
    }
    return out;
}

std::string items_text(const std::vector<Item>& items) {
    std::string out;
    for (const Item& item : items) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{}({})", item.first, item.second);
    }
    return out;
}

// Separators written "/" and sorted by path, then flag.
std::vector<Item> comparable(std::vector<Item> items) {
    for (Item& item : items)
        std::ranges::replace(item.first, '\\', '/');
    std::ranges::sort(items);
    return items;
}

std::vector<Item> expected_items(const ScriptStep& step, std::string_view root) {
    std::vector<Item> items;
    const core::json::JsonValue* list = step.member("expect_out");
    if (list == nullptr || !list->is_array()) return items;
    for (const core::json::JsonValue& element : list->as_array()) {
        if (!element.is_array() || element.as_array().size() != 2) continue;
        const core::json::JsonValue& path = element.as_array()[0];
        const core::json::JsonValue& flag = element.as_array()[1];
        if (!path.is_string() || !flag.is_bool()) continue;
        items.emplace_back(expand_script_placeholders(path.as_string(), root), flag.as_bool());
    }
    return comparable(std::move(items));
}

// Everything the step keeps across its waits.
struct DragRun {
    kelv::AsyncApp app;
    kelv::WindowId window{};
    std::vector<std::string> details;

    // One after another, each taking effect before the next is sent.
    std::expected<void, std::string> send_all(const std::vector<kelv::InputEvent>& events) {
        for (const kelv::InputEvent& event : events) {
            if (auto sent = dispatch_script_input(app, window, event); !sent) return sent;
        }
        return {};
    }
};

// The left button's gestures, with no key held.
kelv::InputEvent hover(kelv::Point at, bool pressed) {
    return kelv::MouseMoveEvent{.position = at,
                                .pressed_button = pressed ? std::optional(kelv::MouseButton::left) : std::nullopt};
}
kelv::InputEvent press(kelv::Point at) {
    return kelv::MouseDownEvent{.button = kelv::MouseButton::left, .position = at, .click_count = 1};
}
kelv::InputEvent lift(kelv::Point at) {
    return kelv::MouseUpEvent{.button = kelv::MouseButton::left, .position = at, .click_count = 1};
}

} // namespace

DragOutCopy copy_drag_out(const ExplorerView& view) {
    const DragOutRecord& record = view.drag_out->drag_out_state;
    DragOutCopy copy;
    copy.asked = record.paths.size();
    if (!record.prepared) return copy;
    if (*record.prepared) {
        std::vector<Item> items;
        for (const std::string& path : **record.prepared) {
            items.emplace_back(path, view.drag_out->drag_out_service.is_folder(path).value_or(false));
        }
        copy.request = items;
        // A window-system session took what was handed over; a drag the
        // window system never started received nothing.
        if (record.end) {
            copy.session_end = record.end->debug_text();
            copy.end_count = 1;
            if (record.end->kind == DragOutOutcome::Kind::Dropped ||
                record.end->kind == DragOutOutcome::Kind::Cancelled) {
                copy.received = std::move(items);
            }
        }
        return copy;
    }
    const platform::DragPrepareError& error = record.prepared->error();
    DragOutCopy::Refused refused{.reason = DragOutCopy::Refusal::missing, .path = error.path};
    if (record.paths.empty()) {
        refused.reason = DragOutCopy::Refusal::empty;
    } else if (error.kind == platform::DragPrepareError::Kind::NotLocalAbsolute) {
        refused.reason = DragOutCopy::Refusal::not_local;
    }
    copy.request = refused;
    return copy;
}

kelv::Task<StepOutcome> run_drag_rows_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::string root = call.root;
    std::vector<std::string> names = step.string_list_arg("names");
    for (std::string& name : names)
        name = expand_script_placeholders(name, root);
    if (names.empty()) co_return StepOutcome::failed("names가 없습니다");
    const std::string to = step.path_arg("to", root).value_or("outside");
    const bool outside = to == "outside";
    const bool via_outside = step.is_true("via_outside");
    if (via_outside && outside) co_return StepOutcome::failed("via_outside는 to에 폴더 이름이 있어야 합니다");

    DragRun run{.app = call.app};
    struct Picked {
        std::vector<std::string> paths;
        kelv::WindowId window{};
    };
    ScriptAccess<std::expected<Picked, std::string>> picked = update_script_view(
        call.app, call.view, [&](ExplorerView& view, ExplorerView::Cx& cx) -> std::expected<Picked, std::string> {
            show_rows_for_pointer(view, cx);
            std::expected<std::vector<std::string>, std::string> paths = select_named_rows(view, names, cx);
            if (!paths) return std::unexpected(std::move(paths.error()));
            if (!view.window_id) return std::unexpected(std::string(access_text::no_current_window));
            return Picked{std::move(*paths), *view.window_id};
        });
    if (!picked) co_return StepOutcome::failed(picked.error());
    if (!*picked) co_return StepOutcome::failed(picked->error());
    const std::vector<std::string> paths = std::move((*picked)->paths);
    run.window = (*picked)->window;
    std::vector<PathSnapshot> before;
    for (const std::string& path : paths)
        before.push_back(snapshot_path(path));

    co_await call.app.timer(Milliseconds(300));
    kelv::Task<std::expected<kelv::Point, std::string>> grab_lookup =
        script_row_point(call.app, call.view, names.front());
    const std::expected<kelv::Point, std::string> grab = co_await grab_lookup;
    if (!grab) co_return StepOutcome::failed(grab.error());

    if (auto sent = run.send_all({hover(*grab, false), press(*grab)}); !sent)
        co_return StepOutcome::failed(sent.error());
    co_await call.app.timer(Milliseconds(50));
    if (auto sent = run.send_all({hover(*grab + grab_nudge, true)}); !sent) co_return StepOutcome::failed(sent.error());
    co_await call.app.timer(Milliseconds(50));

    std::expected<bool, std::string> started = script_drag_active(call.app, run.window);
    if (!started) co_return StepOutcome::failed(started.error());
    if (!*started) {
        ScriptAccess<std::vector<std::string>> selected = update_script_view(
            call.app, call.view, [](ExplorerView& view, ExplorerView::Cx&) { return selected_row_names(view); });
        if (!selected) co_return StepOutcome::failed(selected.error());
        co_return StepOutcome::failed(fmt::format("행을 끌어도 끌기가 시작되지 않았습니다(잡은 곳 {}, 선택 {})",
                                                  point_debug_text(*grab), core::debug_form(*selected)));
    }
    run.details.push_back(fmt::format("끌기 시작: {} 행", names.front()));

    const std::optional<std::string> deleted_name =
        outside ? step.path_arg("delete_before_leaving", root) : std::nullopt;
    kelv::Point release{outside_x, grab->y};
    if (!outside) {
        kelv::Task<std::expected<kelv::Point, std::string>> target_lookup = script_row_point(call.app, call.view, to);
        const std::expected<kelv::Point, std::string> target = co_await target_lookup;
        if (!target) co_return StepOutcome::failed(target.error());
        release = *target;
        std::vector<kelv::InputEvent> way{hover(release, true)};
        if (via_outside) way = {hover({outside_x, grab->y}, true), hover(release, true), lift(release)};
        if (auto sent = run.send_all(way); !sent) co_return StepOutcome::failed(sent.error());
        if (via_outside) run.details.push_back("창 밖을 거쳐 타이머 전에 폴더에 놓음");
    } else {
        if (deleted_name) {
            const auto doomed = std::ranges::find_if(
                paths, [&](const std::string& path) { return core::path_file_name(path) == *deleted_name; });
            if (doomed == paths.end()) {
                co_return StepOutcome::failed(fmt::format("끄는 항목에 {}이(가) 없습니다", *deleted_name));
            }
            // Only what lies inside the scenario's folder is ever deleted.
            if (auto inside = resolve_script_path(*doomed, root); !inside)
                co_return StepOutcome::failed(inside.error());
            if (auto removed = platform::remove_entry(*doomed); !removed) {
                co_return StepOutcome::failed(fmt::format("{} 지우기 실패: {}", *doomed, removed.error().display_text()));
            }
            run.details.push_back(fmt::format("창을 나가기 전에 지움: {}", *doomed));
        }
        if (auto sent = run.send_all({hover(release, true)}); !sent) co_return StepOutcome::failed(sent.error());
    }

    co_await call.app.timer(Milliseconds(100));
    std::expected<bool, std::string> in_app = script_drag_active(call.app, run.window);
    if (!in_app) co_return StepOutcome::failed(in_app.error());
    const bool still_in_app = *in_app;
    struct Early {
        bool requested = false;
        bool session = false;
    };
    ScriptAccess<Early> early = update_script_view(call.app, call.view, [](ExplorerView& view, ExplorerView::Cx&) {
        return Early{.requested = view.drag_out->drag_out_state.prepared.has_value(), .session = view.drag_out->drag_out_running};
    });
    if (!early) co_return StepOutcome::failed(early.error());

    if (!via_outside) {
        if (auto sent = run.send_all({lift(release)}); !sent) co_return StepOutcome::failed(sent.error());
    }
    co_await call.app.timer(Milliseconds(150));

    // A request made only after the release is not this drag's.
    DragOutCopy record;
    if (early->requested) {
        ScriptAccess<DragOutCopy> copied = update_script_view(
            call.app, call.view, [](ExplorerView& view, ExplorerView::Cx&) { return copy_drag_out(view); });
        if (!copied) co_return StepOutcome::failed(copied.error());
        record = std::move(*copied);
    }
    std::expected<bool, std::string> left = script_drag_active(call.app, run.window);
    if (!left) co_return StepOutcome::failed(left.error());
    if (*left) co_return StepOutcome::failed("놓은 뒤에도 끌기가 남았습니다");

    std::vector<std::string>& details = run.details;
    const auto* handed = record.request ? std::get_if<std::vector<Item>>(&*record.request) : nullptr;
    const auto* refused = record.request ? std::get_if<DragOutCopy::Refused>(&*record.request) : nullptr;
    if (!record.request) {
        details.push_back("끌어 내기 요청: 없음");
    } else {
        details.push_back(fmt::format("끌어 내기 요청: {}개", record.asked));
        if (handed != nullptr) {
            details.push_back(fmt::format("OS에 넘긴 목록: {}", items_text(*handed)));
            if (record.received) {
                details.push_back(fmt::format("OS 세션(앱이 엶): {}, 플랫폼이 받은 목록 {}개",
                                              record.session_end.value_or(""), record.received->size()));
            } else if (still_in_app || via_outside) {
                details.push_back("OS 세션: 열리지 않음(하니스 이벤트에는 OS 마우스 눌림이 없음)");
            } else {
                details.push_back("OS 세션: 열림");
            }
        } else {
            details.push_back(fmt::format("거절: {}", refusal_debug_text(*refused)));
        }
    }

    std::vector<std::string> failures;
    if (step.is_true("expect_no_out") && record.request)
        failures.push_back("끌어 내기 요청이 없어야 하는데 있었습니다");
    if (step.member("expect_out") != nullptr) {
        const std::vector<Item> expected = expected_items(step, root);
        const std::optional<std::vector<Item>> actual =
            handed != nullptr ? std::optional(comparable(*handed)) : std::nullopt;
        if (actual != expected) {
            failures.push_back(fmt::format("넘긴 목록이 다름: 기대 {}, 실제 {}", core::debug_form(expected),
                                           core::debug_form(actual)));
        }
        if (early->session) {
            const std::optional<std::vector<Item>> received =
                record.received ? std::optional(comparable(*record.received)) : std::nullopt;
            if (received != expected) {
                failures.push_back(fmt::format("플랫폼 세션이 받은 목록이 다름: 기대 {}, 실제 {}",
                                               core::debug_form(expected), core::debug_form(received)));
            }
        }
    }
    if (const std::optional<std::string> end = step.text_arg("expect_session_end"); end && early->session) {
        const std::size_t count = record.request ? record.end_count : 0;
        const std::optional<std::string> actual = record.received ? record.session_end : std::nullopt;
        if (count != 1 || !actual || actual->find(*end) == std::string::npos) {
            failures.push_back(
                fmt::format("세션 결과가 다름: 기대 {} 한 번, 실제 {} {}번", *end, core::debug_form(actual), count));
        }
    }
    if (const std::optional<std::string> reason = step.text_arg("expect_refused")) {
        const std::optional<std::string> actual =
            refused != nullptr ? std::optional(std::string(refusal_name(refused->reason))) : std::nullopt;
        if (actual != *reason) {
            failures.push_back(fmt::format("거절 까닭이 다름: 기대 {}, 실제 {}", *reason, core::debug_form(actual)));
        }
    }
    if (outside) {
        bool changed = false;
        for (std::size_t at = 0; at < std::min(paths.size(), before.size()); ++at) {
            if (deleted_name && core::path_file_name(paths[at]) == *deleted_name) continue;
            if (snapshot_path(paths[at]) != before[at]) {
                failures.push_back(fmt::format("원본이 바뀜: {}", paths[at]));
                changed = true;
            }
        }
        if (!changed) details.push_back("원본 그대로");
    }

    const std::string detail_text = fmt::format("{}", fmt::join(details, "; "));
    if (failures.empty()) co_return StepOutcome::done(detail_text);
    co_return StepOutcome::failed(fmt::format("{}; {}", fmt::join(failures, "; "), detail_text));
}

} // namespace vorna::ui
