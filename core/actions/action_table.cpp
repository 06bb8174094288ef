#include "core/actions/action_table.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace vorna::core {

namespace {

// The compiler writes a template's arguments into its function's name: GCC
// "[with vorna::core::ActionId id = vorna::core::ActionId::NewWindow; ...]",
// clang "[id = vorna::core::ActionId::NewWindow]". So the names follow the
// list without a second copy of it.
template <ActionId id> constexpr std::string_view listed_name() {
    const std::string_view whole = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "ActionId::";
    const std::size_t start = whole.rfind(marker) + marker.size();
    std::size_t end = start;
    const auto in_name = [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    while (end < whole.size() && in_name(whole[end])) ++end;
    return whole.substr(start, end - start);
}

template <std::size_t... index>
constexpr std::array<std::string_view, sizeof...(index)> listed_names(std::index_sequence<index...>) {
    return {listed_name<static_cast<ActionId>(index)>()...};
}

constexpr auto names = listed_names(std::make_index_sequence<action_count>());
static_assert(names[static_cast<std::size_t>(ActionId::NewWindow)] == "NewWindow" &&
                  names[static_cast<std::size_t>(ActionId::PasteIntoFolder)] == "PasteIntoFolder",
              "the compiler writes template arguments into a function's name as read above");

} // namespace

std::string_view action_id_name(ActionId id) {
    const auto index = static_cast<std::size_t>(id);
    return index < names.size() ? names[index] : std::string_view{};
}

std::ostream& operator<<(std::ostream& out, ActionId id) {
    const std::string_view name = action_id_name(id);
    if (name.empty()) return out << "ActionId(" << static_cast<int>(id) << ")";
    return out << name;
}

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
