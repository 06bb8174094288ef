// `match_instances(gram)`: an SQL function, usable in a statement that
// matches the gram table, giving how many instances of the MATCH
// expression's phrases the row holds. It lets a query rank on the index's
// positions without reading the stored texts.
#pragma once

#include "content/sqlite/connection.h"

namespace vorna::content {

inline constexpr const char* match_instances_function = "match_instances";

// Registers the function on the connection; once per connection.
IndexResult<void> register_match_instances(Connection& connection);

} // namespace vorna::content
