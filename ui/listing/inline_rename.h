// Inline rename: the field over the renamed row and its commit.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/entry/entry.h"
#include "kelv/app/entity.h"
#include "kelv/element/element.h"

namespace vorna::ui {

struct PaneListingView;

// How much of a name the rename field selects at first: a file's name up to
// its last dot (its stem), a folder's whole name.
std::size_t rename_stem_length(std::string_view name, bool is_file);

// The field over the row of the tab's rename; typing hands the text to the
// window, Enter commits it (PaneListingView::commit_rename).
std::optional<kelv::AnyElement> render_rename_field(PaneListingView& self, const core::Entry& entry, float height,
                                                    kelv::Window& window, kelv::Context<PaneListingView>& cx);

} // namespace vorna::ui
