#include "ui/shell/access_question.h"

#include <algorithm>
#include <mutex>

#include "core/stores/permissions.h"
#include "platform/app_env/shared_stores.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/shell/windows.h"

namespace vorna::ui {

namespace {

struct Shared {
    std::mutex mutex;
    AccessQuestionRecord record;
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();

    double elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - created).count(); }
};

Shared& shared() {
    static Shared question;
    return question;
}

template <class F> auto locked(F&& f) {
    Shared& question = shared();
    std::lock_guard lock(question.mutex);
    return f(question.record, question.elapsed());
}

bool deadline_passed(const AccessQuestionRecord& record, double elapsed) {
    return record.deadline && elapsed >= *record.deadline;
}

} // namespace

std::uint8_t access_question_state() {
    return locked([](AccessQuestionRecord& r, double) { return static_cast<std::uint8_t>(r.state); });
}

bool access_question_pending() {
    return locked([](AccessQuestionRecord& r, double) { return r.pending; });
}

AccessQuestionRecord access_question_record() {
    return locked([](AccessQuestionRecord& r, double) { return r; });
}

void edit_access_question(const std::function<void(AccessQuestionRecord&, double elapsed)>& edit) {
    locked([&](AccessQuestionRecord& r, double elapsed) {
        edit(r, elapsed);
        return 0;
    });
}

double access_question_elapsed() {
    return locked([](AccessQuestionRecord&, double elapsed) { return elapsed; });
}

bool index_start_allowed() {
    return locked([](AccessQuestionRecord& r, double elapsed) {
        if (!r.held) return true;
        if (!deadline_passed(r, elapsed)) return false;
        r.held = false;
        r.deadline.reset();
        return true;
    });
}

bool index_start_deferral_over() {
    return locked([](AccessQuestionRecord& r, double elapsed) { return !r.held || deadline_passed(r, elapsed); });
}

void defer_index_start(std::optional<std::chrono::seconds> deadline) {
    locked([&](AccessQuestionRecord& r, double elapsed) {
        r.held = true;
        r.deadline.reset();
        if (deadline) r.deadline = elapsed + static_cast<double>(deadline->count());
        return 0;
    });
}

void end_index_start_deferral() {
    locked([](AccessQuestionRecord& r, double) {
        r.held = false;
        r.deadline.reset();
        return 0;
    });
}

bool access_probe() {
    return true;
}

bool begin_access_step() {
    return locked([](AccessQuestionRecord& r, double) {
        const bool first = !std::exchange(r.task_started, true);
        if (!first || r.state != AccessAnswerState::not_asked) return false;
        r.asked = true;
        return true;
    });
}

void take_access_probe_answer(bool available) {
    locked([&](AccessQuestionRecord& r, double elapsed) {
        if (r.state != AccessAnswerState::not_asked) return 0;
        if (available) {
            r.state = AccessAnswerState::answered;
            r.held = false;
            r.deadline.reset();
            return 0;
        }
        r.state = AccessAnswerState::asked;
        if (r.asked && !r.pending) {
            r.pending = true;
            if (r.held) r.deadline = elapsed + access_answer_deadline_seconds;
        } else if (r.held && !r.deadline) {
            r.deadline = elapsed + access_answer_deadline_seconds;
        }
        return 0;
    });
}

std::optional<double> access_recheck_delay() {
    return locked([](AccessQuestionRecord& r, double elapsed) -> std::optional<double> {
        if (!r.held) return std::nullopt;
        if (r.deadline) return std::max(*r.deadline - elapsed, 0.0);
        return 1.0;
    });
}

AccessAnswer answer_access_question_record(bool later) {
    return locked([&](AccessQuestionRecord& r, double elapsed) {
        AccessAnswer answer{.open_settings = !later};
        if (r.state == AccessAnswerState::asked) {
            r.state = AccessAnswerState::answered;
            r.pending = false;
            if (later) {
                r.held = false;
                r.deadline.reset();
            } else if (r.held) {
                r.deadline = elapsed + access_answer_deadline_seconds;
            }
            answer.save = true;
        } else {
            answer.save = r.save_late_answer;
        }
        r.save_late_answer = false;
        return answer;
    });
}

void answer_access_question(bool later, const std::optional<std::filesystem::path>& data_folder) {
    const AccessAnswer answer = answer_access_question_record(later);
    // A failed write is told on the error output there; the answer stands.
    if (answer.save && data_folder) (void)core::record_access_answer(*data_folder);
    if (answer.open_settings) (void)platform::open_privacy_settings(platform::PrivacyPane::all_files);
}

void answer_access_question_in(kelv::App& app, kelv::WindowId window, bool later) {
    for (const ViewEntry& entry : live_views(app)) {
        if (entry.window != window) continue;
        entry.view.update(app, [later](ExplorerView& view, ExplorerView::Cx& cx) { answer_access_question(view, later, cx); });
        return;
    }
}

} // namespace vorna::ui
