// One entry of an explorer context menu, as the view draws and runs it.
#pragma once

#include <cstdint>
#include <string>

#include "core/menus/context_command.h"

namespace vorna::core {

struct MenuLabel {
    enum Kind : std::uint8_t {
        Item,      // an ordinary, choosable entry
        Header,    // a section title, never choosable
        Separator, // a dividing line without text
    };
    Kind kind = Separator;
    std::string text; // empty for a separator

    friend bool operator==(const MenuLabel&, const MenuLabel&) = default;
};

// Only Item entries that are enabled are ever run; the command and the flags
// of headers and separators mean nothing.
struct ContextMenuItem {
    MenuLabel label;
    ContextCommand command;
    bool enabled = false;
    bool destructive = false; // drawn as a dangerous action
    bool checked = false;

    friend bool operator==(const ContextMenuItem&, const ContextMenuItem&) = default;
};

} // namespace vorna::core
