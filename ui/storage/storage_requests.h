// The window's side of its storage view: it makes the child and carries out
// what it asks.
#pragma once

#include "ui/explorer/explorer_view.h"
#include "ui/storage/storage_view.h"

namespace vorna::ui {

kelv::Entity<StorageView> make_storage_view(ExplorerView& view, ExplorerView::Cx& cx);
void on_storage_request(ExplorerView& view, const StorageRequest& request, ExplorerView::Cx& cx);

} // namespace vorna::ui
