// Moving items into the user's home trash and putting them back. The info
// record is on disk before the item moves and the move never replaces
// anything, so an interrupted move leaves at worst an orphaned record, never
// a lost item; the result names the item's place in the trash, checked by
// identity, so that the move can be undone.
#pragma once

#include <string>
#include <string_view>

#include "core/fs/fs_error.h"
#include "core/transfers/platform_trash.h"

namespace vorna::platform {

// Candidates per name: the name itself, then name.1 up to name.9999.
inline constexpr int trash_name_candidates = 10'000;

// The path with its parent resolved (links included) and its last component
// kept as it is, so a link is trashed as a link.
core::FsResult<std::string> trash_canonical_path(std::string_view path);

class TrashMover final : public core::PlatformTrash {
public:
    TrashMover(); // the home trash of the environment now
    explicit TrashMover(std::string home_trash) : home_trash_(std::move(home_trash)) {}

    // Moves the item at `item`; its name, recorded origin and the ticket's
    // original path come from `origin`.
    core::TrashResult<core::TrashTicket> trash_as(std::string_view item, std::string_view origin) const;
    // Moves the item back to where it came from (missing folders made),
    // never replacing anything there, and drops its info record.
    core::FsResult<void> put_back(const core::TrashTicket& ticket) const;

    core::TrashResult<core::TrashTicket> trash(std::string_view path) const override { return trash_as(path, path); }
    core::TrashResult<core::TrashTicket> trash_from(std::string_view path, std::string_view original) const override {
        return trash_as(path, original);
    }
    core::FsResult<void> restore(const core::TrashTicket& ticket) const override { return put_back(ticket); }
    // False when the item lies on another device than the home trash: the
    // move into the Trash would cross devices, which a rename cannot.
    bool serves(std::string_view path) const override;
    core::FsResult<void> delete_for_good(std::string_view path, std::string_view identity) const override;

    const std::string& home_trash() const { return home_trash_; }

private:
    std::string home_trash_;
};

} // namespace vorna::platform
