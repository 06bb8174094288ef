// The Trash as a tab shows it, and the actions taken from it: putting items
// back, deleting them for good, emptying it. Every action checks its
// requests against a fresh listing first and reports item by item in the
// user's language; one item's failure never stops the others.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "core/entry/entry.h"
#include "core/fs/fs_error.h"
#include "core/text/ui_language.h"
#include "core/transfers/trash_source.h"

namespace vorna::core {

struct TrashFailure {
    std::string name;    // what the user knows the item by
    std::string message; // in the user's language, or the platform's own text
    bool operator==(const TrashFailure&) const = default;
};

struct TrashOutcome {
    std::vector<TrashFailure> failures; // in request order
    std::size_t done = 0;               // items put back or deleted
    bool operator==(const TrashOutcome&) const = default;
};

// The listed items as entries under their names before trashing, or the
// sentence saying why the Trash could not be read.
std::expected<std::vector<Entry>, std::string> list_trash(UiLanguage language, const TrashSource& trash);
std::string trash_read_error(UiLanguage language, const FsError& error);
// "휴지통" in the language: the name of a failure of the whole Trash.
std::string trash_label(UiLanguage language);

// Puts back the items at these places in the Trash; never replaces anything.
TrashOutcome restore_from_trash(UiLanguage language, const TrashSource& trash, std::span<const std::string> paths);
// Deletes the items only while the Trash lists them with the identity seen.
TrashOutcome delete_from_trash(UiLanguage language, const TrashSource& trash, std::span<const TrashItem> items);
TrashOutcome empty_trash(UiLanguage language, const TrashSource& trash);

// The Trash item an entry of the Trash listing stands for, as a delete
// request: its place in the Trash and the identity the listing showed.
TrashItem trash_request_of(const Entry& entry);

} // namespace vorna::core
