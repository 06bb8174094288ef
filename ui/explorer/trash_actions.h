// The Trash banner's three actions as work on the platform's Trash: put
// items back, delete them for good, empty the whole Trash. The work never
// fails as a whole: every item that could not be handled comes back as one
// failure, and the window lists them in one message.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/text/ui_language.h"
#include "core/transfers/trash_source.h"

namespace vorna::ui {

struct TrashFailure {
    std::string item;   // the item's name before it was trashed, or the Trash itself
    std::string reason;
    friend bool operator==(const TrashFailure&, const TrashFailure&) = default;
};

// `paths`: where the items lie in the Trash, as its listing shows them.
// A path the Trash no longer holds is a failure of its own.
std::vector<TrashFailure> restore_trash_items(const core::TrashSource& trash, std::span<const std::string> paths);
std::vector<TrashFailure> delete_trash_items(const core::TrashSource& trash, std::span<const std::string> paths);
// A Trash that cannot be listed is one failure naming the Trash.
std::vector<TrashFailure> empty_trash(const core::TrashSource& trash, core::UiLanguage language);

// One line a failure for the first six ("item: reason"), then "and {n} more".
std::string failure_lines(const std::vector<TrashFailure>& failures, core::UiLanguage language);

} // namespace vorna::ui
