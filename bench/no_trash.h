// A Trash that takes nothing, for timing copies, which never reach it.
#pragma once

#include <cerrno>
#include <string_view>

#include "core/transfers/platform_trash.h"

namespace vorna::bench {

class NoTrash final : public core::PlatformTrash {
public:
    core::TrashResult<core::TrashTicket> trash(std::string_view path) const override {
        return trash_from(path, path);
    }
    core::TrashResult<core::TrashTicket> trash_from(std::string_view, std::string_view) const override {
        return std::unexpected(core::TrashError::plain(core::FsError::os(ENOTSUP)));
    }
    core::FsResult<void> restore(const core::TrashTicket&) const override { return core::os_fail(ENOTSUP); }
};

} // namespace vorna::bench
