#include "linux/platform/pipe_read.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

extern char** environ;

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;

struct Pipe {
    vorna::base::UniqueFd read;
    vorna::base::UniqueFd write;
};

Pipe make_pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    return {vorna::base::UniqueFd(fds[0]), vorna::base::UniqueFd(fds[1])};
}

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Starts a real program whose standard output is the pipe's write end.
pid_t spawn_writer(const std::vector<std::string>& argv, int write_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_fd, STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(PipeReadTest, ReadsAChildProgramsOutputLargerThanOneBufferWhole) {
    auto pipe = make_pipe();
    const pid_t pid = spawn_writer({"/usr/bin/seq", "1", "20000"}, pipe.write.get());
    pipe.write.reset();
    const int fd = pipe.read.get();
    auto bytes = read_pipe_with_timeout(std::move(pipe.read));
    ::waitpid(pid, nullptr, 0);

    std::string expected;
    for (int i = 1; i <= 20000; ++i) {
        expected += std::to_string(i) + "\n";
    }
    ASSERT_GT(expected.size(), 8192u * 4);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(as_text(*bytes), expected);
    EXPECT_FALSE(is_open(fd));
}

TEST(PipeReadTest, WriterThatClosesAtOnceGivesNothing) {
    auto pipe = make_pipe();
    pipe.write.reset();
    auto bytes = read_pipe_with_timeout(std::move(pipe.read));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->empty());
}

TEST(PipeReadTest, SilentWriterTimesOutAndTheDescriptorIsClosed) {
    auto pipe = make_pipe();
    ASSERT_EQ(::write(pipe.write.get(), "partial", 7), 7);
    const int fd = pipe.read.get();
    auto bytes = read_pipe_with_timeout(std::move(pipe.read), PipeReadLimits::from_now(150ms));
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "timed out waiting for data on pipe after 150ms");
    EXPECT_FALSE(is_open(fd));
}

TEST(PipeReadTest, OneDeadlineBoundsTheWholeReadAndTheCapItsSize) {
    struct Case {
        const char* what;
        std::string piece;
        int pieces;
        std::chrono::milliseconds gap; // between two pieces
        std::size_t cap;
        // Generous where the deadline is not what the case is about, so a busy
        // machine's slow writer cannot end it first.
        std::chrono::milliseconds deadline;
        std::expected<std::string, std::string> result;
    };
    const Case cases[] = {
        {"pieces well within the deadline", "piece;", 3, 20ms, 64, 5000ms, std::string("piece;piece;piece;")},
        // Each piece comes sooner than the time-out, but the read as a whole takes longer.
        {"a writer that trickles past the deadline", "piece;", 8, 60ms, 64, 250ms,
         std::unexpected("timed out waiting for data on pipe after 250ms")},
        {"more than the cap", std::string(1u << 20, 'x'), 3, 0ms, 2u << 20, 5000ms,
         std::unexpected("more than 2 MiB of data on pipe")},
    };
    // A reader that gave up closes its end under the writer.
    auto* previous = std::signal(SIGPIPE, SIG_IGN);
    for (const auto& c : cases) {
        auto pipe = make_pipe();
        std::thread writer([&c, write = std::move(pipe.write)] {
            for (int i = 0; i < c.pieces; ++i) {
                std::this_thread::sleep_for(c.gap);
                for (std::size_t done = 0; done < c.piece.size();) {
                    const auto wrote = ::write(write.get(), c.piece.data() + done, c.piece.size() - done);
                    if (wrote <= 0) return;
                    done += static_cast<std::size_t>(wrote);
                }
            }
        });
        auto bytes = read_pipe_with_timeout(std::move(pipe.read), PipeReadLimits::from_now(c.deadline, c.cap));
        writer.join();
        EXPECT_EQ(bytes.has_value(), c.result.has_value()) << c.what;
        if (bytes.has_value() != c.result.has_value()) {
            continue; // SIGPIPE's handler is put back below whatever a case gives
        }
        if (bytes) {
            EXPECT_EQ(as_text(*bytes), *c.result) << c.what;
        } else {
            EXPECT_EQ(bytes.error(), c.result.error()) << c.what;
        }
    }
    std::signal(SIGPIPE, previous);
}

TEST(PipeReadTest, DescriptorThatCannotBeReadGivesTheSystemError) {
    auto bytes = read_pipe_with_timeout(vorna::base::UniqueFd(-1));
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "Bad file descriptor (os error 9)");
}

TEST(PipeReadTest, DurationTexts) {
    struct Case {
        std::chrono::nanoseconds duration;
        const char* text;
    };
    const Case cases[] = {
        {pipe_read_timeout, "4s"},
        {1500ms, "1.5s"},
        {250ms, "250ms"},
        {1001ms, "1.001s"},
        {20us, "20µs"},
        {std::chrono::nanoseconds(7), "7ns"},
        {0ns, "0ns"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(duration_text(c.duration), c.text);
    }
}

} // namespace
} // namespace kelv::linux_platform
