// Test helper: the real Linux CoreOs with kernel renames that can be made to
// fail, and a hook that runs just before a failure is reported (to let
// "another process" act in between).
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "testing/real_core_os.h"

namespace vorna::testing {

class FaultCoreOs : public RealCoreOs {
public:
    std::optional<int> no_replace_errno; // the kernel refuses the no-replace rename with this
    std::optional<int> plain_errno;      // the plain rename fails with this
    std::function<void()> before_failure;
    mutable std::atomic<int> no_replace_calls = 0;
    mutable std::atomic<int> plain_calls = 0;

    core::FsResult<void> rename_at(int from_dir, const char* from, int to_dir, const char* to,
                                   bool no_replace) const override {
        (no_replace ? no_replace_calls : plain_calls)++;
        const std::optional<int>& fault = no_replace ? no_replace_errno : plain_errno;
        if (fault) {
            if (before_failure) before_failure();
            return core::os_fail(*fault);
        }
        return RealCoreOs::rename_at(from_dir, from, to_dir, to, no_replace);
    }
};

} // namespace vorna::testing
