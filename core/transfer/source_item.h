// Telling whether the item at a path is still the one captured earlier: the
// same object (device and inode) and the same kind and creation time. A
// changed modification time or size does not make it another item; an item
// whose creation time is unknown must match its whole fingerprint.
#pragma once

#include <string>
#include <string_view>

#include "core/fs/local_file_system.h"
#include "core/transfer/recovery_record.h"

namespace vorna::core {

// The first two ':'-separated fields of a fingerprint (kind and creation
// time); a text without ':' stays as it is.
std::string fingerprint_prefix(std::string_view fingerprint);

// SourceItem::same_item, declared with the record, is defined here: false
// when either object is unknown or they differ.

// The item as it is now: its fingerprint (whose error is the result) and its
// object, left unknown when that cannot be read.
FsResult<transfer_recovery::SourceItem> read_source_item(const LocalFileSystem& fs, std::string_view path);

} // namespace vorna::core
