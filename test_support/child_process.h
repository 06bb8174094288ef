// Runs a child process with a time limit and captures what it prints.
// Tests use it for real child programs (the explorer itself, tools, a second
// process that races for a lock); no shell is involved.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/patience.h"

namespace vorna::testing {

struct ChildResult {
    std::optional<int> exit_code; // set when the child exited normally
    std::optional<int> signal;    // set when a signal ended it
    bool timed_out = false;       // the time limit ran out and the child was killed
    std::string out;
    std::string err;
};

struct ChildOptions {
    std::chrono::milliseconds time_limit{event_patience};
    std::string input;                           // written to its standard input, then closed
    std::vector<std::string> extra_environment;  // "NAME=value" entries added to ours
    std::optional<std::string> working_folder;
};

// argv[0] is looked up on PATH when it has no slash.
ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// A program left running while the test drives it (an application under
// test); its standard output and error go to a file. Killed and reaped when
// the object goes, if it still runs.
class RunningChild {
public:
    static RunningChild start(const std::vector<std::string>& argv, const ChildOptions& options,
                              const std::string& output_file);
    RunningChild(RunningChild&& other) noexcept;
    RunningChild& operator=(RunningChild&&) = delete;
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    ~RunningChild();

    pid_t pid() const { return pid_; } // -1 when it could not be started
    // Waits for the end; the result has no exit code and no signal when the
    // limit ran out (the child still runs).
    ChildResult wait(std::chrono::milliseconds limit);

private:
    explicit RunningChild(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

// How many processes whose parent is `parent` run `program` (the name the
// kernel keeps for a process, at most 15 characters). An ended child its
// parent has not reaped yet counts only with `with_unreaped`: a test of
// reaping wants it, a test of work still running does not.
int children_running(pid_t parent, std::string_view program, bool with_unreaped = false);

// Runs body in a forked child; true when it returned true and the child
// ended within the limit. A call that blocks or never ends shows as a child
// that had to be killed, without holding up the test.
bool ends_well_in_forked_child(const std::function<bool()>& body,
                               std::chrono::milliseconds time_limit = event_patience);

} // namespace vorna::testing
