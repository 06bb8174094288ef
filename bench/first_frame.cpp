// Launch to a settled first frame, the same rule for every program: the time
// from starting the process until its first mapped top-level window shows
// pixels that then stay unchanged for 100 ms (the moment of the last change
// counts), with the process's peak resident memory at that point. A window
// of one colour throughout has not been drawn yet and does not count. Each
// program runs several times on one private Xvfb; medians are printed.
//
// The first case of a program, settled for a whole second in its warm-up
// run, is its reference. A later case of the same program (a full folder
// after an empty one) counts only a frame unchanged for a whole second that
// differs from the reference in at least a fifth of its pixel lines: the
// listing's rows drawn, not a window still loading (which looks much like
// the empty one) nor one blank while it starts (which does not last).
//
//   first-frame RUNS LABEL "PROGRAM ARG..." [LABEL "PROGRAM ARG..." ...]
//
// Arguments are split at blanks (no shell); each process is ended after its run.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "bench/private_x_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Every run starts as a first start: its own empty home, configuration,
// cache and data folders, so no run inherits a window size or a listing
// cache from the one before, and a program's cases open at the same size.
const char* const home_variables[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                      "XDG_DATA_HOME", "XDG_STATE_HOME",  "VORNA_DATA_DIR"};

pid_t start(const std::vector<std::string>& words, const std::string& display, const std::string& home) {
    std::vector<std::string> storage = words;
    std::vector<char*> argv;
    for (auto& w : storage)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_storage;
    const auto replaced = [](std::string_view variable) {
        if (variable.starts_with("DISPLAY=")) return true;
        return std::ranges::any_of(home_variables, [&](std::string_view name) {
            return variable.starts_with(name) && variable.substr(name.size()).starts_with('=');
        });
    };
    for (char** e = environ; *e != nullptr; ++e) {
        if (!replaced(*e)) env_storage.emplace_back(*e);
    }
    env_storage.push_back("DISPLAY=" + display);
    for (std::string_view name : home_variables) {
        const std::string folder = home + "/" + std::string(name);
        std::filesystem::create_directories(folder);
        env_storage.push_back(std::string(name) + "=" + folder);
    }
    std::vector<char*> env;
    for (auto& e : env_storage)
        env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Peak resident set of the process, in KiB (VmHWM).
long peak_rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return 0;
}

std::set<xcb_window_t> mapped_top_levels(xcb_connection_t* c, xcb_window_t root) {
    std::set<xcb_window_t> mapped;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree == nullptr) return mapped;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            mapped.insert(children[i]);
        }
        std::free(attributes);
    }
    std::free(tree);
    return mapped;
}

struct Frame {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::string pixels;

    bool operator==(const Frame&) const = default;
};

// The window's pixels; none while they cannot be read.
std::optional<Frame> grab(xcb_connection_t* c, xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (geometry == nullptr) return std::nullopt;
    const auto width = geometry->width;
    const auto height = geometry->height;
    std::free(geometry);
    auto* image =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
    if (image == nullptr) return std::nullopt;
    Frame frame{.width = width,
                .height = height,
                .pixels = std::string(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                                      static_cast<std::size_t>(xcb_get_image_data_length(image)))};
    std::free(image);
    return frame;
}

// Whether every pixel of the frame has the same value: a window mapped before
// its program has drawn into it, which must not pass for a settled frame when
// the first drawing takes longer than the settling time.
bool blank(const Frame& frame) {
    if (frame.pixels.size() < 4) return true;
    const std::string_view pixels(frame.pixels);
    const std::string_view first = pixels.substr(0, 4);
    for (std::size_t at = 4; at + 4 <= pixels.size(); at += 4) {
        if (pixels.substr(at, 4) != first) return false;
    }
    return true;
}

// Whether the frame differs from the reference in at least a fifth of its
// pixel lines (always, when the sizes differ).
bool differs_in_many_lines(const Frame& frame, const Frame& reference) {
    if (frame.width != reference.width || frame.height != reference.height ||
        frame.pixels.size() != reference.pixels.size() || frame.height == 0) {
        return true;
    }
    const std::size_t line = frame.pixels.size() / frame.height;
    std::size_t differing = 0;
    for (std::size_t y = 0; y < frame.height; ++y) {
        if (std::string_view(frame.pixels).substr(y * line, line) !=
            std::string_view(reference.pixels).substr(y * line, line)) {
            ++differing;
        }
    }
    return differing * 5 >= frame.height;
}

struct Run {
    double milliseconds = 0;
    long rss_kib = 0;
    Frame frame;
};

std::optional<Run> one_run(const std::vector<std::string>& words, const std::string& display,
                           const std::optional<Frame>& reference, Clock::duration settle = 100ms) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c) != 0) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::set<xcb_window_t> before = mapped_top_levels(c, root);
    std::string home_pattern = (std::filesystem::temp_directory_path() / "first-frame-home-XXXXXX").string();
    if (::mkdtemp(home_pattern.data()) == nullptr) return std::nullopt;
    const auto began = Clock::now();
    const pid_t pid = start(words, display, home_pattern);
    std::optional<Run> result;
    std::optional<Frame> last_frame;
    Clock::time_point last_change{};
    while (pid > 0 && Clock::now() - began < 30s) {
        std::this_thread::sleep_for(5ms);
        std::optional<xcb_window_t> window;
        for (xcb_window_t w : mapped_top_levels(c, root)) {
            if (!before.contains(w)) window = w;
        }
        if (!window) continue;
        std::optional<Frame> frame = grab(c, *window);
        if (!frame || blank(*frame)) continue;
        const auto now = Clock::now();
        if (frame != last_frame) {
            last_frame = std::move(frame);
            last_change = now;
        } else if (now - last_change >= settle && (!reference || differs_in_many_lines(*last_frame, *reference))) {
            result = Run{std::chrono::duration<double, std::milli>(last_change - began).count(), peak_rss_kib(pid),
                         std::move(*last_frame)};
            break;
        }
    }
    if (pid > 0) stop(pid);
    xcb_disconnect(c);
    std::error_code ignored;
    std::filesystem::remove_all(home_pattern, ignored);
    return result;
}

template <class T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: first-frame RUNS LABEL \"PROGRAM ARG...\" [LABEL \"PROGRAM ARG...\" ...]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    vorna::bench::PrivateXServer server;
    if (!server.display()) {
        std::fprintf(stderr, "first-frame: Xvfb did not start\n");
        return 1;
    }
    std::printf("%-36s %12s %12s\n", "program", "median ms", "peak RSS MiB");
    std::map<std::string, Frame> references; // by program, its first case's settled frame
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::vector<std::string> words = split(argv[i + 1]);
        const auto known = references.find(words.front());
        const std::optional<Frame> reference =
            known == references.end() ? std::nullopt : std::optional<Frame>(known->second);
        std::vector<double> times;
        std::vector<long> rss;
        // Warm-up (caches and fonts); a program's first case leaves its reference.
        // A case with a reference settles only after a whole second without a
        // change: a window blank or half drawn while it starts differs from
        // the reference as much as one with rows, but does not stay so.
        const Clock::duration settle = reference ? 1000ms : 100ms;
        if (auto warm = one_run(words, *server.display(), reference, reference ? settle : 1000ms); warm && !reference) {
            references.emplace(words.front(), std::move(warm->frame));
        }
        for (int r = 0; r < runs; ++r) {
            if (auto run = one_run(words, *server.display(), reference, settle)) {
                times.push_back(run->milliseconds);
                rss.push_back(run->rss_kib);
            }
        }
        if (times.empty()) {
            std::printf("%-36s %22s\n", argv[i], "not settled in 30 s");
            continue;
        }
        std::printf("%-36s %12.1f %12.1f\n", argv[i], median(times), static_cast<double>(median(rss)) / 1024.0);
    }
    return 0;
}
