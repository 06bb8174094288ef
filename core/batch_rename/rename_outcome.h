// Why a batch rename did not happen or did not complete, and its text for
// the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/os_error.h"
#include "core/text/ui_language.h"

namespace vorna::core {

// Per item of a batch: 0 the new name is unusable; 1 it is in use (by another
// existing item, or by more than one item of the batch); 2 it can be used
// (also when it equals the current name).
enum class RenameStatus : std::uint8_t { Unusable = 0, InUse = 1, Usable = 2 };

struct RenameOutcome {
    enum class Kind : std::uint8_t {
        Invalid = 1,     // statuses of the whole batch
        NestedItems = 2, // an item lies inside another item of the batch
        Changed = 3,     // path: no longer the item that was planned
        InUse = 4,       // path: the target that is taken
        Failed = 5,      // error (or message)
    };
    Kind kind = Kind::Failed;
    std::vector<RenameStatus> statuses;
    std::string path;
    std::string message;
    std::optional<base::OsError> error;    // a failure the window says in its own language
    std::vector<std::string> not_restored; // items left under their new names, whatever stopped the batch

    static RenameOutcome invalid(std::vector<RenameStatus> statuses) {
        return {.kind = Kind::Invalid, .statuses = std::move(statuses)};
    }
    static RenameOutcome nested_items() { return {.kind = Kind::NestedItems}; }
    static RenameOutcome changed(std::string path) { return {.kind = Kind::Changed, .path = std::move(path)}; }
    static RenameOutcome in_use(std::string path) { return {.kind = Kind::InUse, .path = std::move(path)}; }
    static RenameOutcome failed(std::string message, std::vector<std::string> not_restored = {}) {
        return {.kind = Kind::Failed, .message = std::move(message), .not_restored = std::move(not_restored)};
    }
    static RenameOutcome failed(const base::OsError& error) {
        return {.kind = Kind::Failed, .message = error.display_text(), .error = error};
    }

    // The text shown to the user; a failure lists each item that could not
    // be put back on a line of its own.
    std::string render(UiLanguage language) const;
    bool operator==(const RenameOutcome&) const = default;

private:
    std::string main_text(UiLanguage language) const;
};

} // namespace vorna::core
