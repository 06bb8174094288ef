#include "platform/desktop/watched_program.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "platform/desktop/program_start.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using vorna::testing::event_patience;
using vorna::testing::ScopedEnv;

class WatchedProgramTest : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override { env_.set("PATH", (temp / "bin").string() + ":/usr/bin:/bin"); }
    void program(const std::string& name, const std::string& body) {
        const auto path = temp.write_file("bin/" + name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // Says when the last holder of what was reported to is gone.
    struct Held {
        std::promise<void> gone;
        ~Held() { gone.set_value(); }
    };
    // Starts it with its standard error piped and waits for the report of its
    // end, then for the watcher to let go of what it reported to.
    std::optional<ProgramEnd> end_of(const std::string& name) {
        auto child = ChildProcess::start({.argv = {name}, .output = ChildStart::Stream::null});
        EXPECT_TRUE(child);
        if (!child) return std::nullopt;
        auto ended = std::make_shared<std::promise<ProgramEnd>>();
        std::future<ProgramEnd> report = ended->get_future();
        std::promise<void> let_go;
        std::future<void> released = let_go.get_future();
        auto held = std::make_shared<Held>(std::move(let_go));
        EXPECT_TRUE(watch_program(std::move(*child), [ended, held = std::move(held)](ProgramEnd end) {
            ended->set_value(std::move(end));
        }));
        if (report.wait_for(event_patience) != std::future_status::ready) return std::nullopt;
        EXPECT_EQ(released.wait_for(event_patience), std::future_status::ready) << "the report was held on to";
        return report.get();
    }
    ScopedEnv env_;
};

// A program that starts another one which keeps its standard error open
// (as an opener's program does) is heard of when it ends, not when that one does.
TEST_F(WatchedProgramTest, TheEndIsHeardWithWhatWasSaidWhileWhatItStartedRunsOn) {
    const auto pid_file = temp / "sleeper.pid";
    program("opener", "echo 'looked everywhere' >&2\nsleep 600 &\necho $! > '" + pid_file.string() +
                          "'\necho 'no method available' >&2\nexit 3\n");
    const std::optional<ProgramEnd> end = end_of("opener");
    if (std::filesystem::exists(pid_file)) ::kill(std::stoi(vorna::testing::read_file(pid_file)), SIGKILL);
    ASSERT_TRUE(end) << "the report waited for the program it started";
    ASSERT_TRUE(end->wait_status);
    EXPECT_TRUE(WIFEXITED(*end->wait_status) && WEXITSTATUS(*end->wait_status) == 3);
    EXPECT_EQ(end->error_output, "looked everywhere\nno method available");
    EXPECT_EQ(last_line(end->error_output + "\n  \n"), "no method available");
}

// What the program started still has the pipe as its standard error once
// the end is reported and the report let go of: its warnings are read and
// dropped, not met by a pipe closed under it, which would kill it.
TEST_F(WatchedProgramTest, WhatItStartedMayStillWarnAfterTheEndIsHeard) {
    const auto go = temp / "go";
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    const std::string status = (temp / "late.status").string();
    program("opener", "( sh -c 'read line < \"$0\"; echo \"late warning\" >&2' '" + go.string() + "'\necho $? > '" +
                          status + ".part'; mv '" + status + ".part' '" + status + "' ) &\nexit 0\n");
    const std::optional<ProgramEnd> end = end_of("opener");
    std::ofstream(go) << "go\n";
    ASSERT_TRUE(end);
    EXPECT_EQ(end->error_output, "");
    ASSERT_TRUE(vorna::testing::eventually([&] { return std::filesystem::exists(status); }));
    EXPECT_EQ(vorna::testing::read_file(status), "0\n") << "141 is an end by SIGPIPE";
}

TEST_F(WatchedProgramTest, OnlyTheStartOfALongComplaintIsKept) {
    program("loud", "head -c 100000 /dev/zero | tr '\\0' x >&2\nexit 1\n");
    const std::optional<ProgramEnd> end = end_of("loud");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->error_output, std::string(watched_error_output_limit, 'x'));
}

// What an opener's end says of the item, in the window's words.
TEST(OpenerFailure, NoProgramForTheItemIsSaidWithTheOpenersLastLine) {
    const auto exited = [](int code) { return ProgramEnd{.wait_status = code << 8, .error_output = "tried\nlast word"}; };
    const std::string path = "/home/u/data.vornaq";
    EXPECT_FALSE(opener_failure(path, exited(0)));
    EXPECT_FALSE(opener_failure(path, ProgramEnd{.wait_status = std::nullopt, .error_output = "x"}))
        << "an end that could not be confirmed says nothing";
    for (const int code : {3, 4}) {
        const std::optional<base::OsError> failure = opener_failure(path, exited(code));
        ASSERT_TRUE(failure) << code;
        EXPECT_EQ(core::error_text(core::UiLanguage::English, *failure),
                  "No program is set up to open data.vornaq.\nlast word")
            << code;
    }
    const std::optional<base::OsError> other = opener_failure(path, exited(2));
    ASSERT_TRUE(other);
    EXPECT_EQ(core::error_text(core::UiLanguage::English, *other),
              "data.vornaq could not be opened. (exit status: 2)\nlast word");
    EXPECT_EQ(core::error_text(core::UiLanguage::Korean, *opener_failure(path, exited(3))),
              "data.vornaq을(를) 열 프로그램이 설정되어 있지 않습니다.\nlast word");
}

} // namespace
} // namespace vorna::platform
