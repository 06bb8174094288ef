#pragma once
// Menus as the app hands them to the platform (the desktop's application menu, where one exists).

#include <string>
#include <variant>
#include <vector>

#include "kelv/platform/action.h"

namespace kelv {

struct Menu;

enum class SystemMenuKind : uint8_t { services };

struct MenuItem {
    struct Separator {
        friend bool operator==(const Separator&, const Separator&) = default;
    };
    struct Submenu;  // holds a Menu
    struct SystemMenu {
        std::string name;
        SystemMenuKind kind = SystemMenuKind::services;
        friend bool operator==(const SystemMenu&, const SystemMenu&) = default;
    };
    struct ActionItem {
        std::string name;
        ActionBox action;
        friend bool operator==(const ActionItem&, const ActionItem&) = default;
    };

    std::variant<Separator, std::vector<Menu>, SystemMenu, ActionItem> item;  // vector of one = submenu

    // Defined below `Menu`: building or comparing the variant needs the whole type.
    static MenuItem separator();
    static MenuItem action(std::string name, const Action& action);
    static MenuItem system_menu(std::string name, SystemMenuKind kind);
    static MenuItem submenu(Menu menu);
    friend bool operator==(const MenuItem&, const MenuItem&);
};

struct Menu {
    std::string name;
    std::vector<MenuItem> items;
    bool disabled = false;
    friend bool operator==(const Menu&, const Menu&) = default;
};

inline MenuItem MenuItem::separator() { return {Separator{}}; }
inline MenuItem MenuItem::action(std::string name, const Action& action) { return {ActionItem{std::move(name), action}}; }
inline MenuItem MenuItem::system_menu(std::string name, SystemMenuKind kind) {
    return {SystemMenu{std::move(name), kind}};
}
inline MenuItem MenuItem::submenu(Menu menu) { return {std::vector<Menu>{std::move(menu)}}; }
inline bool operator==(const MenuItem& a, const MenuItem& b) { return a.item == b.item; }

}  // namespace kelv
