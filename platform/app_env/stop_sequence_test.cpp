#include "platform/app_env/stop_sequence.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/app_env/adapters.h"
#include "platform/app_env/data_folder.h"
#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

extern char** environ;

namespace vorna::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Children print with write(2): a deadline's _exit flushes nothing.
void say(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(1, text.data(), text.size());
}

std::string describe_pipe(pid_t launcher, int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return "";
    return fmt::format("{}:{}:{}:{}:{}:{}", launcher, fd, st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
}

TEST(LauncherLifeline, ParsesExactlySixDecimalFields) {
    const LifelineFields full{.launcher = 42, .fd = 7, .device = 18, .inode = 99, .change_seconds = 1700000000,
                              .change_nanoseconds = 5};
    EXPECT_EQ(parse_launcher_lifeline("42:7:18:99:1700000000:5"), full);
    EXPECT_EQ(parse_launcher_lifeline(" \t+42:+7:18:99:1700000000:5\n"), full);
    EXPECT_EQ(parse_launcher_lifeline("4294967295:2147483647:18446744073709551615:0:9223372036854775807:0")->device,
              18446744073709551615ULL);
    for (const char* bad : {"", "42:7:18:99:1700000000", "42:7:18:99:1700000000:5:6", "0:7:18:99:1:5",
                            "42:-7:18:99:1:5", "42:7:18:99:-1:5", "42:7:18:99:1:5x", "42: 7:18:99:1:5",
                            "42::18:99:1:5", "4294967296:7:18:99:1:5", "42:2147483648:18:99:1:5",
                            "42:7:18446744073709551616:99:1:5", "42:7:18:99:9223372036854775808:5", "++42:7:18:99:1:5"}) {
        EXPECT_EQ(parse_launcher_lifeline(bad), std::nullopt) << bad;
    }
}

TEST(LauncherLifeline, TakesOnlyThatVeryPipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    base::UniqueFd write_end(ends[1]);
    testing::ScopedEnv env;
    env.set("VORNA_LAUNCHER_LIFELINE", std::nullopt);
    EXPECT_FALSE(read_launcher_lifeline());

    const std::string good = describe_pipe(77, ends[0]);
    // The same pipe with another inode in its description is not taken.
    auto fields = *parse_launcher_lifeline(good);
    env.set("VORNA_LAUNCHER_LIFELINE", fmt::format("{}:{}:{}:{}:{}:{}", fields.launcher, fields.fd, fields.device,
                                                   fields.inode + 1, fields.change_seconds, fields.change_nanoseconds));
    EXPECT_FALSE(read_launcher_lifeline());
    // A regular file at a described number is not a lifeline either.
    testing::TempFolder temp;
    base::UniqueFd file(::open(temp.write_file("f", "x").c_str(), O_RDONLY));
    env.set("VORNA_LAUNCHER_LIFELINE", describe_pipe(77, file.get()));
    EXPECT_FALSE(read_launcher_lifeline());

    env.set("VORNA_LAUNCHER_LIFELINE", good);
    auto lifeline = read_launcher_lifeline();
    ASSERT_TRUE(lifeline);
    EXPECT_EQ(lifeline->launcher, 77);
    EXPECT_EQ(lifeline->fd.get(), ends[0]);
    EXPECT_EQ(::fcntl(ends[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "children must not inherit it";
}

// ---- child processes of this binary ----------------------------------------

std::chrono::milliseconds child_deadline() { return 400ms; }

std::atomic<bool>& quit_said() {
    static std::atomic<bool> said{false};
    return said;
}

void quit_by_saying(int signal) {
    say("quit " + std::to_string(signal));
    quit_said() = true;
}

TEST(StopSequenceChild, Run) {
    const char* mode = std::getenv("VORNA_TEST_STOP_MODE");
    if (!mode) GTEST_SKIP() << "runs as a child of the stop-sequence tests";
    const std::string m = mode;
    // A shell ignores SIGINT for the jobs it starts in the background, and
    // ignored dispositions are inherited; this child starts from the defaults.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
    if (m == "term") {
        start_stop_signals(child_deadline(), quit_by_saying);
        ::kill(::getpid(), SIGTERM);
    } else if (m == "int-twice") {
        // A deadline far beyond the child's own end: only the second signal can stop it.
        start_stop_signals(std::chrono::hours(1), quit_by_saying);
        ::kill(::getpid(), SIGINT);
        // The second signal follows once the first has asked to quit, as a
        // user's second Ctrl+C does.
        while (!quit_said()) std::this_thread::sleep_for(1ms);
        ::kill(::getpid(), SIGINT);
    } else if (m == "hup-ignored") {
        ::signal(SIGHUP, SIG_IGN); // as under nohup
        start_stop_signals(child_deadline(), quit_by_saying);
        ::kill(::getpid(), SIGHUP);
        std::this_thread::sleep_for(200ms);
        say("still running");
        ::kill(::getpid(), SIGTERM);
    } else if (m == "lifeline" || m == "lifeline-done") {
        auto lifeline = read_launcher_lifeline();
        if (!lifeline) {
            say("no lifeline");
            ::_exit(3);
        }
        const bool done_in_time = m == "lifeline-done";
        start_lifeline_watcher(std::move(*lifeline), child_deadline(), [done_in_time] {
            say("quit");
            if (done_in_time) stop_done_flag() = true;
        });
        say("watching");
    }
    // The application would quit here; this one never does, unless told the
    // stop is taken over, in which case it ends normally after the deadline.
    const auto until = Clock::now() + testing::event_patience;
    while (Clock::now() < until) {
        if (stop_done_flag()) {
            std::this_thread::sleep_for(child_deadline() + 300ms);
            say("ended normally");
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    say("not stopped");
}

struct Run {
    testing::ChildResult result;
    Clock::duration took;
};

Run run_stop_child(const std::string& mode) {
    const auto start = Clock::now();
    auto result = testing::run_child({running_executable()->string(), "--gtest_filter=StopSequenceChild.Run"},
                                     {.time_limit = 2 * testing::event_patience, .extra_environment = {"VORNA_TEST_STOP_MODE=" + mode}});
    return {std::move(result), Clock::now() - start};
}

TEST(StopSignals, OneSignalAsksToQuitAndArmsTheDeadline) {
    auto run = run_stop_child("term");
    EXPECT_EQ(run.result.exit_code, 128 + SIGTERM) << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find("quit 15\n"), std::string::npos) << run.result.out;
    EXPECT_EQ(run.result.out.find("not stopped"), std::string::npos);
    EXPECT_GE(run.took, child_deadline());
}

TEST(StopSignals, ASecondSignalEndsAtOnce) {
    auto run = run_stop_child("int-twice");
    EXPECT_EQ(run.result.exit_code, 128 + SIGINT) << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find("quit 2\n"), std::string::npos) << run.result.out;
}

TEST(StopSignals, AnIgnoredSignalStaysIgnored) {
    auto run = run_stop_child("hup-ignored");
    EXPECT_EQ(run.result.exit_code, 128 + SIGTERM) << run.result.out << run.result.err;
    EXPECT_EQ(run.result.out.find("quit 1\n"), std::string::npos) << run.result.out;
    EXPECT_NE(run.result.out.find("still running\nquit 15\n"), std::string::npos) << run.result.out;
}

// The launcher's side: a pipe whose read end the child inherits (through
// keep_inherited_fd) and whose write end only this process holds.
struct LifelineRun {
    int exit_code = -1;
    std::string out;
    Clock::duration took;
};

LifelineRun run_with_lifeline(const std::string& mode, bool describe_truly = true) {
    LifelineRun run;
    int lifeline[2], output[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return run;
    std::string description = describe_pipe(::getpid(), lifeline[0]);
    if (!describe_truly) description += "0";
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    environment.push_back("VORNA_TEST_STOP_MODE=" + mode);
    environment.push_back("VORNA_LAUNCHER_LIFELINE=" + description);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = running_executable()->string();
    std::string filter = "--gtest_filter=StopSequenceChild.Run";
    char* argv[] = {self.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!keep_inherited_fd(actions, lifeline[0])) return run;
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const auto start = Clock::now();
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(lifeline[0]);
    ::close(output[1]);
    if (spawned != 0) return run;
    // Wait until the child watches, then end the "launcher": close the write end.
    char buffer[4096];
    while (run.out.find("watching") == std::string::npos && run.out.find("no lifeline") == std::string::npos) {
        pollfd fd{output[0], POLLIN, 0};
        if (::poll(&fd, 1, 10'000) <= 0) break;
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0) break;
        run.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(lifeline[1]);
    while (true) {
        pollfd fd{output[0], POLLIN, 0};
        if (::poll(&fd, 1, 15'000) <= 0) break;
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0) break;
        run.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    int status = 0;
    ::kill(child, SIGKILL); // only if it outlived its output
    ::waitpid(child, &status, 0);
    run.took = Clock::now() - start;
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    return run;
}

TEST(LifelineStop, TheLauncherEndingStopsWithinTheDeadline) {
    auto run = run_with_lifeline("lifeline");
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.out.find("watching"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("quit\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("not stopped"), std::string::npos) << run.out;
    EXPECT_LT(run.took, 8s);
}

TEST(LifelineStop, ATakenOverStopIsNotCutShort) {
    auto run = run_with_lifeline("lifeline-done");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("quit\nended normally\n"), std::string::npos) << run.out;
}

TEST(LifelineStop, AWrongDescriptionIsNoLifeline) {
    auto run = run_with_lifeline("lifeline", false);
    EXPECT_EQ(run.exit_code, 3) << run.out;
    EXPECT_NE(run.out.find("no lifeline"), std::string::npos) << run.out;
}

TEST(KeepInheritedFd, AStartWithADescriptorThatIsNotOpenFails) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    ASSERT_TRUE(keep_inherited_fd(actions, 987));
    char sh[] = "/bin/true";
    char* argv[] = {sh, nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, sh, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, EBADF);
    if (spawned == 0) ::waitpid(child, nullptr, 0);
}

} // namespace
} // namespace vorna::platform
