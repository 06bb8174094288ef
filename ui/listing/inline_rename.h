// Inline rename: the field over the renamed row and its commit.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/entry/entry.h"
#include "kelv/app/entity.h"
#include "kelv/element/element.h"

namespace vorna::ui {

struct ExplorerView;

// How much of a name the rename field selects at first: a file's name up to
// its last dot (its stem), a folder's whole name.
std::size_t rename_stem_length(std::string_view name, bool is_file);

std::optional<kelv::AnyElement> render_rename_field(ExplorerView& view, const core::Entry& entry, float height,
                                                    kelv::Window& window, kelv::Context<ExplorerView>& cx);
void commit_inline_rename(ExplorerView& view, kelv::Context<ExplorerView>& cx);

} // namespace vorna::ui
