// The folder-access question's record: what the probe's answer, the user's
// answer and the waiting task do to it, and the hold of the index start.
#include "ui/shell/access_question.h"

#include <gtest/gtest.h>

#include "core/stores/permissions.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

using State = AccessAnswerState;

void reset(AccessQuestionRecord record) {
    edit_access_question([&](AccessQuestionRecord& shared, double) { shared = record; });
}

// A deadline set just now lies 600 s past the elapsed time of the check.
bool fresh_deadline(const std::optional<double>& deadline, double before) {
    return deadline && *deadline >= before + 600 && *deadline < access_question_elapsed() + 600 + 1e-6;
}

TEST(AccessQuestion, TheProbesAnswerSettlesOrAsksTheQuestion) {
    const struct {
        const char* name;
        AccessQuestionRecord start;
        bool available;
        State state;
        bool pending;
        bool held;
        bool deadline_set; // a fresh one, 600 s on
    } cases[] = {
        {"available", {.held = true, .state = State::not_asked}, true, State::answered, false, false, false},
        {"missing, asked, held",
         {.held = true, .asked = true, .state = State::not_asked},
         false,
         State::asked,
         true,
         true,
         true},
        {"missing, asked, not held",
         {.asked = true, .state = State::not_asked},
         false,
         State::asked,
         true,
         false,
         false},
        {"missing, not asked yet, held",
         {.held = true, .state = State::not_asked},
         false,
         State::asked,
         false,
         true,
         true},
        {"already asked", {.held = true, .state = State::asked}, true, State::asked, false, true, false},
    };
    for (const auto& c : cases) {
        reset(c.start);
        const double before = access_question_elapsed();
        take_access_probe_answer(c.available);
        const AccessQuestionRecord after = access_question_record();
        EXPECT_EQ(after.state, c.state) << c.name;
        EXPECT_EQ(after.pending, c.pending) << c.name;
        EXPECT_EQ(after.held, c.held) << c.name;
        EXPECT_EQ(fresh_deadline(after.deadline, before), c.deadline_set) << c.name;
        if (!c.deadline_set) {
            EXPECT_FALSE(after.deadline) << c.name;
        }
    }
    reset({});
}

TEST(AccessQuestion, TheUsersAnswerSettlesAnAskedQuestionAndSavesOnlyThen) {
    const struct {
        const char* name;
        AccessQuestionRecord start;
        bool later;
        bool save;
        bool held;
        bool deadline_set;
    } cases[] = {
        {"later while asked", {.held = true, .pending = true, .state = State::asked}, true, true, false, false},
        {"open while asked", {.held = true, .pending = true, .state = State::asked}, false, true, true, true},
        {"open while settled", {}, false, false, false, false},
        {"late answer to be saved", {.save_late_answer = true}, true, true, false, false},
    };
    for (const auto& c : cases) {
        reset(c.start);
        const double before = access_question_elapsed();
        const AccessAnswer answer = answer_access_question_record(c.later);
        const AccessQuestionRecord after = access_question_record();
        EXPECT_EQ(answer.save, c.save) << c.name;
        EXPECT_EQ(answer.open_settings, !c.later) << c.name;
        EXPECT_EQ(after.state, State::answered) << c.name;
        EXPECT_FALSE(after.pending || after.save_late_answer) << c.name;
        EXPECT_EQ(after.held, c.held) << c.name;
        EXPECT_EQ(fresh_deadline(after.deadline, before), c.deadline_set) << c.name;
    }
    reset({});
}

TEST(AccessQuestion, TheHoldEndsAtItsDeadlineAndTheTaskWaitsForIt) {
    reset({});
    EXPECT_EQ(access_question_state(), 2) << "this system never lacks folder access";
    EXPECT_FALSE(access_question_pending());
    EXPECT_FALSE(access_recheck_delay()) << "nothing held: the task ends after one look";
    EXPECT_TRUE(index_start_allowed());

    defer_index_start(std::nullopt);
    EXPECT_EQ(access_recheck_delay(), 1.0);
    EXPECT_FALSE(index_start_allowed());
    EXPECT_FALSE(index_start_deferral_over());

    defer_index_start(std::chrono::seconds(10));
    const std::optional<double> delay = access_recheck_delay();
    ASSERT_TRUE(delay);
    EXPECT_GT(*delay, 9.0);
    EXPECT_LE(*delay, 10.0);

    edit_access_question([](AccessQuestionRecord& r, double elapsed) { r.deadline = elapsed - 1; });
    EXPECT_EQ(access_recheck_delay(), 0.0);
    EXPECT_TRUE(index_start_deferral_over());
    EXPECT_TRUE(access_question_record().held) << "asking whether it is over ends nothing";
    EXPECT_TRUE(index_start_allowed());
    EXPECT_FALSE(access_question_record().held);
    EXPECT_FALSE(access_question_record().deadline);

    defer_index_start(std::nullopt);
    end_index_start_deferral();
    EXPECT_TRUE(index_start_allowed());
}

TEST(AccessQuestion, OnlyTheFirstWindowOfTheProcessRunsTheProbeAndAnAnswerIsRecorded) {
    reset({.state = State::not_asked});
    EXPECT_TRUE(begin_access_step());
    EXPECT_FALSE(begin_access_step()) << "a second window";
    reset({});
    EXPECT_FALSE(begin_access_step()) << "answered already";

    vorna::testing::TempFolder temp;
    core::Permissions earlier{.index_completion_notification = true};
    ASSERT_TRUE(core::write_permissions(temp.path(), earlier));
    reset({.held = true, .pending = true, .state = State::asked});
    answer_access_question(true, temp.path());
    EXPECT_EQ(core::load_permissions(temp.path()), (core::Permissions{true, true}));
    EXPECT_TRUE(index_start_allowed());
    reset({});
}

} // namespace
} // namespace vorna::ui
