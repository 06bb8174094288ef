// The names a folder holds, for checking many names against it with one
// listing instead of one status read per name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vorna::core {

// The raw names of the folder's entries, when a name is found in them exactly
// when a status read of that name in the folder would find something. None
// when the folder cannot be read, holds more than `limit` entries (a status
// read per name is then cheaper), or finds names whose letter case differs
// (a folder that ignores case answers for names the listing does not hold).
std::optional<std::unordered_set<std::string>> read_exact_names(std::string_view folder, std::size_t limit);

} // namespace vorna::core
