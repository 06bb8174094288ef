// The platform's Trash as the transfers see it. The platform layer implements
// it and hands it in; the core never owns it.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/fs/fs_error.h"
#include "core/text/localized_message.h"

namespace vorna::core {

// What the Trash returns for an item it took.
struct TrashTicket {
    std::string original_path; // where restore puts the item back
    std::string trash_path;    // the item's place in the Trash
    bool operator==(const TrashTicket&) const = default;
};

// The item did go into the Trash, but with a warning worth showing.
struct TrashedWithWarning {
    std::string location; // the item's place in the Trash
    std::string warning;
    bool operator==(const TrashedWithWarning&) const = default;
};

// The item went into the Trash but its place there could not be confirmed,
// so no record to undo it exists.
struct TrashedWithoutRecord {
    std::string location;
    std::string detail;
    bool operator==(const TrashedWithoutRecord&) const = default;
};

struct TrashError {
    FsError error;
    std::variant<std::monostate, TrashedWithWarning, TrashedWithoutRecord> payload;

    static TrashError plain(FsError error) { return TrashError{std::move(error), {}}; }
    // The item's place inside the Trash, when the payload names one.
    const std::string* location() const {
        if (const auto* warned = std::get_if<TrashedWithWarning>(&payload)) return &warned->location;
        if (const auto* unrecorded = std::get_if<TrashedWithoutRecord>(&payload)) return &unrecorded->location;
        return nullptr;
    }
    // The error's message, then where the item went when that is known.
    std::string display_text() const {
        const std::string* place = location();
        return place ? error.display_text() + " 휴지통 안 위치: " + *place : error.display_text();
    }
    // The Trash took nothing because none serves the item's volume (the
    // home Trash lies on another device and the volume has no Trash of its
    // own): the item is where it was.
    bool no_trash_on_volume() const {
        return error.kind == ErrorKind::CrossesDevices && std::holds_alternative<std::monostate>(payload);
    }
    // The same as a message the window renders in its language.
    LocalizedMessage message() const;
    bool operator==(const TrashError&) const = default;
};

template <class T> using TrashResult = std::expected<T, TrashError>;

class PlatformTrash {
public:
    virtual ~PlatformTrash() = default;
    // The same as trash_from with the path as its own original place.
    virtual TrashResult<TrashTicket> trash(std::string_view path) const = 0;
    // Takes the item at `path` into the Trash, recording `original` as the
    // place to restore it to.
    virtual TrashResult<TrashTicket> trash_from(std::string_view path, std::string_view original) const = 0;
    // Puts the item back at its original path (missing parent folders made)
    // without replacing anything.
    virtual FsResult<void> restore(const TrashTicket& ticket) const = 0;
    // Whether the Trash can take the item: false when none serves its volume
    // (a share, a volume without a Trash of its own). A move off such a
    // volume asks before it starts whether its originals may be deleted for
    // good. An item that cannot be examined counts as served: the Trash
    // itself then says what is wrong.
    virtual bool serves(std::string_view path) const;
    // Deletes the item for good, a folder with everything in it, through
    // descriptors and never through a link, while it still has `identity`
    // ("device:inode"): the original of a move that no Trash can take, once
    // the user agreed to that and its copy is in place.
    virtual FsResult<void> delete_for_good(std::string_view path, std::string_view identity) const;
};

} // namespace vorna::core
