// The failures of the compare-and-sync tool, each shown as one catalog text.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "core/fs/fs_error.h"
#include "core/text/localized_message.h"

namespace vorna::core {

struct SyncError {
    enum class Kind : std::uint8_t {
        InvalidPair = 0,       // the folders overlap, or one is not a folder
        InsideWorkFolder = 1,  // a folder lies inside a work folder
        Changed = 2,           // something differs from what was seen before
        DirectionMismatch = 3, // a conflict choice points against the direction
        ReadFailed = 4,        // an I/O failure (error)
        Stopped = 5,           // a sync run stopped after copying some items (reason, copied)
    };

    Kind kind = Kind::Changed;
    FsError error;       // ReadFailed
    std::string reason;  // Stopped: the failure's Korean text
    std::uint64_t copied = 0; // Stopped

    static SyncError of(Kind kind) { return SyncError{.kind = kind}; }
    static SyncError read_failed(FsError error) { return SyncError{.kind = Kind::ReadFailed, .error = std::move(error)}; }
    static SyncError stopped(std::string reason, std::uint64_t copied) {
        return SyncError{.kind = Kind::Stopped, .reason = std::move(reason), .copied = copied};
    }

    LocalizedMessage to_message() const;
    bool operator==(const SyncError&) const = default;
};

template <class T> using SyncResult = std::expected<T, SyncError>;

inline std::unexpected<SyncError> sync_fail(SyncError::Kind kind) { return std::unexpected(SyncError::of(kind)); }

// An item that vanished or was replaced between two steps (not found, not a
// folder, an unusable name, a link loop) is Changed; anything else ReadFailed.
SyncError sync_error_from_io(FsError error);

} // namespace vorna::core
