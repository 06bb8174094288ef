#include "core/actions/action_table.h"

#include <algorithm>

namespace vorna::core {

const ActionRow* action_by_key_name(std::string_view name) {
    if (name.empty()) return nullptr;
    const auto found = std::ranges::find(action_rows(), name, &ActionRow::key_name);
    return found == action_rows().end() ? nullptr : &*found;
}

const ActionRow* action_by_command_name(std::string_view name) {
    if (name.empty()) return nullptr;
    const auto found = std::ranges::find(action_rows(), name, &ActionRow::command_name);
    return found == action_rows().end() ? nullptr : &*found;
}

} // namespace vorna::core
