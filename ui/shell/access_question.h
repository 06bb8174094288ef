// The folder-access question of the process: one record every window and
// the question's task share. It says whether the question was asked and
// answered, whether it is on screen, and whether the start of the content
// index is held until it is settled. On this system folder access is never
// missing: the record starts answered and the probe says so at once, so
// nothing is ever held; the record still behaves in full.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "kelv/platform/platform_types.h"

namespace kelv {
class App;
}

namespace vorna::ui {

enum class AccessAnswerState : std::uint8_t { not_asked = 0, asked = 1, answered = 2 };

struct AccessQuestionRecord {
    std::optional<double> deadline; // seconds since `created`: held work may go on after it
    bool held = false;              // the start of the content index waits for the question
    bool asked = false;             // a window's start-up has reached the question
    bool pending = false;           // on screen, waiting for the user
    bool save_late_answer = false;  // an answer outside the asked state is saved all the same
    AccessAnswerState state = AccessAnswerState::answered;
    bool task_started = false; // a window of this process has entered the access step
};

// How long the question gives the user before held work goes on anyway.
inline constexpr double access_answer_deadline_seconds = 600;

std::uint8_t access_question_state();
bool access_question_pending();
AccessQuestionRecord access_question_record();
// Changes the record under its lock; `elapsed` is the time since it was made.
void edit_access_question(const std::function<void(AccessQuestionRecord&, double elapsed)>& edit);
// Seconds since the record was made.
double access_question_elapsed();

// The gate of the index start: true unless held; a hold whose deadline has
// passed ends here.
bool index_start_allowed();
// The same without ending anything.
bool index_start_deferral_over();
// Holds the start, until the deadline (seconds from now) when one is given.
void defer_index_start(std::optional<std::chrono::seconds> deadline);
void end_index_start_deferral();

// Whether folder access is available already; on this system it always is.
bool access_probe();
// A window enters the access step: the first one of the process, while the
// question was not asked, gets to run the probe (true).
bool begin_access_step();
// The probe answered: available settles the question; missing asks it.
void take_access_probe_answer(bool available);
// How long the question's task waits before looking again; none: it ends.
std::optional<double> access_recheck_delay();

struct AccessAnswer {
    bool save = false;          // permissions.json is to record the answer
    bool open_settings = false; // the privacy settings are to be opened
};
// The user's answer ("Later" gives later = true). Settles an asked question;
// later ends any hold at once, the other answer gives held work the deadline.
AccessAnswer answer_access_question_record(bool later);
// The answer with its effects: the record, permissions.json in the data
// folder when it is to be saved, the privacy settings when asked for.
void answer_access_question(bool later, const std::optional<std::filesystem::path>& data_folder);
// The overlay's answer, given in `window`: that window's view takes it and
// carries on with its own start-up. Nothing when the window has closed.
void answer_access_question_in(kelv::App& app, kelv::WindowId window, bool later);

} // namespace vorna::ui
