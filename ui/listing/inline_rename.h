// Inline rename's one rule worth reading alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorna::ui {

// How much of a name the rename field selects at first: a file's name up to
// its last dot (its stem), a folder's whole name.
std::size_t rename_stem_length(std::string_view name, bool is_file);

} // namespace vorna::ui
