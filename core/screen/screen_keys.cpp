// Selection and the in-listing keys of the focused tab: rows clicked or
// activated, arrows, paging, type-ahead find and the Control+letter keys.
// What reaches `KeyPressed` at all is described in screen_command.h.
#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/path/path.h"
#include "core/screen/screen.h"

namespace vorna::core {

namespace {

constexpr std::array<std::pair<std::string_view, NamedKey>, 14> key_names{{
    {"up", NamedKey::up},
    {"down", NamedKey::down},
    {"left", NamedKey::left},
    {"right", NamedKey::right},
    {"home", NamedKey::home},
    {"end", NamedKey::end},
    {"pageup", NamedKey::pageup},
    {"pagedown", NamedKey::pagedown},
    {"enter", NamedKey::enter},
    {"escape", NamedKey::escape},
    {"backspace", NamedKey::backspace},
    {"delete", NamedKey::delete_},
    {"f2", NamedKey::f2},
    {"f5", NamedKey::f5},
}};

// Type-ahead starts over after this long without typing.
constexpr double type_ahead_pause = 1.0;

bool is_printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); // only scalar values can be typed
}

using base::ascii_lower;

// A page moves at least one entry, and never so far that the step overflows.
std::int64_t page_delta(std::uint64_t page) {
    return static_cast<std::int64_t>(std::clamp<std::uint64_t>(page, 1, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

std::optional<NamedKey> named_key_from_name(std::string_view name) {
    for (const auto& [key_name, key] : key_names) {
        if (key_name == name) return key;
    }
    return std::nullopt;
}

void move_selection_up(Screen& screen, bool extend) { screen.active_view_mut().view.move_cursor_by(-1, extend); }
void move_selection_down(Screen& screen, bool extend) { screen.active_view_mut().view.move_cursor_by(1, extend); }
void move_selection_page_up(Screen& screen, bool extend, std::uint64_t page) {
    screen.active_view_mut().view.move_cursor_by(-page_delta(page), extend);
}
void move_selection_page_down(Screen& screen, bool extend, std::uint64_t page) {
    screen.active_view_mut().view.move_cursor_by(page_delta(page), extend);
}
void move_selection_home(Screen& screen, bool extend) { screen.active_view_mut().view.select_first(extend); }
void move_selection_end(Screen& screen, bool extend) { screen.active_view_mut().view.select_last(extend); }
void select_all_in_view(Screen& screen) { screen.active_view_mut().view.select_all(); }

ScreenEffects Screen::handle(ScreenCommand::SelectRow command) {
    active_view_mut().view.select(command.index, command.extend, command.toggle);
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::ActivateRow command) {
    View& view = active_view_mut().view;
    if (command.index >= view.entry_row_count()) return {};
    const Entry entry = *view.entry_row(command.index).entry();
    view.select(command.index, false, false);
    return open_entry(entry);
}

ScreenEffects Screen::key_left_right(bool right) {
    const std::uint64_t tab_id = focused_tab_id();
    View& view = active_view_mut().view;
    const std::optional<std::string> path = view.cursor_path();
    if (!path) return {};
    const bool expanded = view.is_expanded(*path);
    if (right) {
        const Entry* entry = view.entry_by_path(*path);
        if (entry == nullptr || expanded || entry->is_file || !view.filter.empty()) return {};
        return {{ScreenEffect::LoadChildren{*path, tab_id}}};
    }
    if (expanded) {
        view.collapse(*path);
    } else if (const std::optional<std::string> parent = path_parent(*path)) {
        view.select_path(*parent, false, false);
    }
    return {};
}

namespace {

void type_ahead(TabView& tab_view, double time, char32_t c) {
    if (!is_printable(c)) return;
    if (time - tab_view.type_ahead_time > type_ahead_pause) tab_view.type_ahead.clear();
    tab_view.type_ahead_time = time;
    base::append_utf8(tab_view.type_ahead, c);
    if (tab_view.view.select_by_typing(tab_view.type_ahead) || base::char_count(tab_view.type_ahead) < 2) return;
    // Nothing starts with what was typed so far: the new character starts a new search.
    tab_view.type_ahead.clear();
    base::append_utf8(tab_view.type_ahead, c);
    tab_view.view.select_by_typing(tab_view.type_ahead);
}

} // namespace

ScreenEffects Screen::handle(ScreenCommand::KeyPressed command) {
    TabView& tab_view = active_view_mut();
    const auto* named = std::get_if<NamedKey>(&command.key);
    if (tab_view.rename) {
        if (named != nullptr && *named == NamedKey::enter) return commit_rename();
        if (named != nullptr && *named == NamedKey::escape) tab_view.rename.reset();
        return {};
    }
    const bool plain = !command.control && !command.alt;
    const bool extend = command.shift;

    if (named == nullptr) {
        const char32_t c = std::get<char32_t>(command.key);
        if (plain) {
            type_ahead(tab_view, command.time, c);
            return {};
        }
        if (!command.control || command.alt) return {};
        switch (ascii_lower(c)) {
        case 'a':
            select_all_in_view(*this);
            return {};
        case 'c':
            return update({ScreenCommand::Copy{}});
        case 'r':
            return update({ScreenCommand::Refresh{}});
        case 't':
            return update({ScreenCommand::NewTab{}});
        case 'v':
            return update({ScreenCommand::Paste{.conflict = 1}});
        case 'w':
            return update({ScreenCommand::CloseTab{.pane = workspace.active_pane,
                                                   .tab = workspace.panes[workspace.active_pane].active}});
        case 'x':
            return update({ScreenCommand::Cut{}});
        case 'z':
            return update({ScreenCommand::Undo{}});
        default:
            return {};
        }
    }

    switch (*named) {
    case NamedKey::up:
        if (plain) {
            move_selection_up(*this, extend);
            return {};
        }
        return update({ScreenCommand::GoUp{}});
    case NamedKey::down:
        if (plain) {
            move_selection_down(*this, extend);
            return {};
        }
        return command.control ? open_selection() : ScreenEffects{};
    case NamedKey::left:
        return plain ? key_left_right(false) : update({ScreenCommand::GoBack{}});
    case NamedKey::right:
        return plain ? key_left_right(true) : update({ScreenCommand::GoForward{}});
    case NamedKey::home:
        move_selection_home(*this, extend);
        return {};
    case NamedKey::end:
        move_selection_end(*this, extend);
        return {};
    case NamedKey::pageup:
        move_selection_page_up(*this, extend, command.page);
        return {};
    case NamedKey::pagedown:
        move_selection_page_down(*this, extend, command.page);
        return {};
    case NamedKey::backspace:
        return plain ? update({ScreenCommand::GoUp{}}) : ScreenEffects{};
    case NamedKey::enter:
        return plain ? open_selection() : ScreenEffects{};
    case NamedKey::escape:
        if (!tab_view.view.filter.empty()) {
            tab_view.view.set_filter("");
        } else {
            tab_view.view.clear_selection();
        }
        return {};
    case NamedKey::delete_:
        return command.control ? ScreenEffects{} : update({ScreenCommand::DeleteSelection{}});
    case NamedKey::f2:
        return update({ScreenCommand::BeginRename{}});
    case NamedKey::f5:
        return update({ScreenCommand::Refresh{}});
    }
    return {};
}

} // namespace vorna::core
