// Keeps the calling thread, and the threads and processes it starts while the
// guard lives, to one processor of those it may use; the old set comes back
// when the guard ends. A model's worker sizes its thread pool by the processors
// it may use, and those threads spin while they wait for each other: beside
// the other tests on a two-processor machine, a descheduled one keeps the rest
// spinning for whole time slices. One thread does the same work for a third of
// the processor time.
#pragma once

#include <sched.h>

namespace vorna::testing {

class OneProcessor {
public:
    OneProcessor() {
        CPU_ZERO(&saved_);
        if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &saved_)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            pinned_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
            return;
        }
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    ~OneProcessor() {
        if (pinned_) (void)::sched_setaffinity(0, sizeof saved_, &saved_);
    }

private:
    cpu_set_t saved_;
    bool pinned_ = false;
};

} // namespace vorna::testing
