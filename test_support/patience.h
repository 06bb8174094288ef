// How long a test waits for something it is sure will happen (a child to
// end, a window to map, a file to appear, a peer to answer) before it calls
// the event lost.
#pragma once

#include <chrono>
#include <thread>

namespace vorna::testing {

// Every wait that uses it ends as soon as its event happens, so it costs
// nothing when things go well: it only bounds a hang. It is long because a
// sanitizer build on a machine that other work keeps busy can take many
// seconds to start a process or to map a window. A wait that checks that
// something does NOT happen keeps a short limit of its own.
inline constexpr std::chrono::seconds event_patience{120};

// Looks every 20 ms whether something another process or thread brings
// about has happened; false once the patience ran out first.
template <class Condition> bool eventually(Condition condition) {
    const auto give_up = std::chrono::steady_clock::now() + event_patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// For work that brings its items one by one (a copy of hundreds of files): looks
// every 20 ms until `count()` reaches `goal`; false only once the count stood
// still for the patience, so a busy machine that copies slowly is waited for
// and a copy that stopped is not.
template <class Count> bool eventually_reaches(Count count, long long goal) {
    long long seen = -1;
    auto give_up = std::chrono::steady_clock::now() + event_patience;
    for (;;) {
        const long long now_counted = static_cast<long long>(count());
        if (now_counted >= goal) return true;
        if (now_counted != seen) {
            seen = now_counted;
            give_up = std::chrono::steady_clock::now() + event_patience;
        } else if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace vorna::testing
