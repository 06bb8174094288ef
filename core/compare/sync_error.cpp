#include "core/compare/sync_error.h"

#include <cerrno>

namespace vorna::core {

LocalizedMessage SyncError::to_message() const {
    switch (kind) {
    case Kind::InvalidPair: return LocalizedMessage(326);
    case Kind::InsideWorkFolder: return LocalizedMessage(327);
    case Kind::Changed: return LocalizedMessage(328);
    case Kind::DirectionMismatch: return LocalizedMessage(329);
    case Kind::ReadFailed: return LocalizedMessage(330).with_failure("error", error);
    case Kind::Stopped: return LocalizedMessage(331).with_number("copied", copied).with_arg("reason", reason);
    }
    return LocalizedMessage(328);
}

SyncError sync_error_from_io(FsError error) {
    const bool changed = error.kind == ErrorKind::NotFound || error.kind == ErrorKind::NotADirectory ||
                         error.kind == ErrorKind::InvalidInput || error.code == ENOTDIR || error.code == ELOOP;
    if (changed) return SyncError::of(SyncError::Kind::Changed);
    return SyncError::read_failed(std::move(error));
}

} // namespace vorna::core
