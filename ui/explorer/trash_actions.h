// How the window reports the Trash banner's three actions (put back, delete
// for good, empty), which core's Trash location carries out item by item:
// every item that could not be handled is one failure, listed in one message.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/locations/trash_location.h"
#include "core/transfers/transfer_queue.h"
#include "core/text/ui_language.h"
#include "kelv/app/app.h"

namespace vorna::ui {

using core::TrashFailure;

// One line a failure for the first six ("item: reason"), then "and {n} more".
std::string failure_lines(const std::vector<TrashFailure>& failures, core::UiLanguage language);

struct ExplorerView;
using TrashCx = kelv::Context<ExplorerView>;

// The banner's actions on the window, each off the window thread.
void restore_from_trash(ExplorerView& view, std::vector<std::string> paths, TrashCx& cx);
void delete_permanently_task(ExplorerView& view, std::vector<std::string> paths, TrashCx& cx);
void empty_trash_task(ExplorerView& view, TrashCx& cx);
// Deletes, where they lie, items the Trash could not take (the user confirmed
// it), each only while it is still the item the Trash refused.
void delete_in_place_task(ExplorerView& view, std::vector<core::NoTrashItem> items, TrashCx& cx);
void report_failures(ExplorerView& view, std::string title, const std::vector<TrashFailure>& failures, TrashCx& cx);

} // namespace vorna::ui
