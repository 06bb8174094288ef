// The id of a user action, for headers that only pass actions around (the
// shortcut model, the menus' records): the list of ids and their rows are in
// core/actions/action_table.h. The rows name catalog texts, so the table
// reaches the generated text ids; a header that most sources of a layer
// parse (and any precompiled one) names the id through this one instead, and
// a change to a row rebuilds only the sources that read the table.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace vorna::core {

enum class ActionId : std::uint8_t; // listed in core/actions/action_table.h

// The id's name in the list ("NewWindow"); empty for a number that names no action.
std::string_view action_id_name(ActionId id);
// Writes the name, so that a failed check shows which action it was about.
std::ostream& operator<<(std::ostream& out, ActionId id);

} // namespace vorna::core
