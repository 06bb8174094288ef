// The install worker's script: it waits for the program to end, swaps the
// installation for the candidate, starts the new version, rolls back when
// that version does not confirm its start, keeps the files the user added
// to the old installation and writes the outcome into the profile.
#pragma once

#include <string>
#include <string_view>

namespace vorna::platform {

// How many rounds each of the worker's waits takes: for the go-ahead (0.1 s
// each), for the program to end (0.1 s), for its other processes (0.2 s)
// and for the new version's confirmation (0.2 s).
struct WorkerLimits {
    unsigned apply_rounds = 200;
    unsigned program_rounds = 300;
    unsigned others_rounds = 75;
    unsigned confirm_rounds = 225;
};

// The perl program the script swaps two names with in one step: arguments
// the renameat2 system call's number and the two paths; exit status 0 once
// swapped (RENAME_EXCHANGE), 1 where the system or the file system cannot.
// It holds no single quote, so the script quotes it whole.
inline constexpr std::string_view install_exchange_program =
    "my ($call, $from, $to) = @ARGV; exit(syscall($call + 0, -100, $from, -100, $to, 2) == 0 ? 0 : 1)";

// The whole script for /bin/sh; the limits (and the numbers of the swap
// above) are its only substituted text.
std::string install_script_text(const WorkerLimits& limits = {});

} // namespace vorna::platform
