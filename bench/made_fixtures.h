// What the media benchmarks need to make their fixtures: a fresh folder
// under the temporary directory, and a program (ffmpeg, a shell loop) run to
// its end; plus the wall-clock seconds a timed step took, and the report of
// a step timed beside its peer.
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace vorna::bench {

// A new empty folder named `name` plus a unique suffix; aborts the run when
// none can be made, as no benchmark here means anything without one.
inline std::filesystem::path fresh_bench_folder(std::string_view name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// Runs argv (looked up on PATH) to its end; its wait status, or -1 when it
// could not start.
inline int run_to_end(const std::vector<std::string>& argv) {
    std::vector<char*> list;
    for (const auto& arg : argv) list.push_back(const_cast<char*>(arg.c_str()));
    list.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, list[0], nullptr, nullptr, list.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our seconds are the iteration's time; both figures are counters, and so
// is their ratio, which the aims read.
inline void report_beside(benchmark::State& state, double ours, const std::string& ours_name, double peer,
                          const std::string& peer_name) {
    state.SetIterationTime(ours);
    state.counters[ours_name] = ours;
    state.counters[peer_name] = peer;
    state.counters["ratio"] = ours / peer;
}

} // namespace vorna::bench
