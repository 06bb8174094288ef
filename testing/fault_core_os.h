// Test helper: the real Linux CoreOs with kernel renames that can be made to
// fail, and a hook that runs just before a failure is reported (to let
// "another process" act in between); and a folder made at one path that the
// next open of it does not find yet, as a bridge that shows new entries late.
#pragma once

#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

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

    std::string shows_late; // the path of a folder whose making the next open of it does not see
    core::FsResult<void> mkdir_at(int dir, const char* name, std::uint32_t mode) const override {
        auto made = RealCoreOs::mkdir_at(dir, name, mode);
        if (made && !shows_late.empty() && path_at(dir, name) == shows_late) late_ = true;
        return made;
    }
    core::FsResult<base::UniqueFd> open_at(int dir, const char* name, core::OpenKind kind) const override {
        if (late_ && path_at(dir, name) == shows_late) {
            late_ = false;
            return std::unexpected(core::FsError::os(ENOENT));
        }
        return RealCoreOs::open_at(dir, name, kind);
    }

private:
    static std::string path_at(int dir, const char* name) {
        char folder[4096];
        const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(dir)).c_str(), folder, sizeof folder);
        if (length <= 0) return {};
        return std::string(folder, static_cast<std::size_t>(length)) + "/" + name;
    }
    mutable bool late_ = false;
};

} // namespace vorna::testing
