// The install worker's script: it waits for the program to end, swaps the
// installation for the candidate, starts the new version, rolls back when
// that version does not confirm its start, keeps the files the user added
// to the old installation and writes the outcome into the profile.
#pragma once

#include <string>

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

// The whole script for /bin/sh; the limits are its only substituted text.
std::string install_script_text(const WorkerLimits& limits = {});

} // namespace vorna::platform
