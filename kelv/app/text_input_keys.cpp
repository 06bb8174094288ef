#include "kelv/app/text_input_keys.h"

#include "kelv/app/app.h"
#include "kelv/element/text_input.h"

namespace kelv {

namespace act = text_input_actions;

void bind_text_input_keys(App& app) {
    app.register_action<act::MoveLeft>();
    app.register_action<act::MoveRight>();
    app.register_action<act::SelectLeft>();
    app.register_action<act::SelectRight>();
    app.register_action<act::WordLeft>();
    app.register_action<act::WordRight>();
    app.register_action<act::SelectWordLeft>();
    app.register_action<act::SelectWordRight>();
    app.register_action<act::Home>();
    app.register_action<act::End>();
    app.register_action<act::SelectHome>();
    app.register_action<act::SelectEnd>();
    app.register_action<act::SelectAll>();
    app.register_action<act::Backspace>();
    app.register_action<act::Delete>();
    app.register_action<act::DeleteWordLeft>();
    app.register_action<act::DeleteWordRight>();
    app.register_action<act::Copy>();
    app.register_action<act::Cut>();
    app.register_action<act::Paste>();
    app.register_action<act::Undo>();
    app.register_action<act::Redo>();
    app.register_action<act::Submit>();
    const std::string c = "TextInput";
    app.bind_keys({
        KeyBinding::make("left", act::MoveLeft{}, c),
        KeyBinding::make("right", act::MoveRight{}, c),
        KeyBinding::make("shift-left", act::SelectLeft{}, c),
        KeyBinding::make("shift-right", act::SelectRight{}, c),
        KeyBinding::make("ctrl-left", act::WordLeft{}, c),
        KeyBinding::make("ctrl-right", act::WordRight{}, c),
        KeyBinding::make("ctrl-shift-left", act::SelectWordLeft{}, c),
        KeyBinding::make("ctrl-shift-right", act::SelectWordRight{}, c),
        KeyBinding::make("home", act::Home{}, c),
        KeyBinding::make("end", act::End{}, c),
        KeyBinding::make("shift-home", act::SelectHome{}, c),
        KeyBinding::make("shift-end", act::SelectEnd{}, c),
        KeyBinding::make("ctrl-a", act::SelectAll{}, c),
        KeyBinding::make("backspace", act::Backspace{}, c),
        KeyBinding::make("shift-backspace", act::Backspace{}, c),
        KeyBinding::make("delete", act::Delete{}, c),
        KeyBinding::make("ctrl-backspace", act::DeleteWordLeft{}, c),
        KeyBinding::make("ctrl-delete", act::DeleteWordRight{}, c),
        KeyBinding::make("ctrl-c", act::Copy{}, c),
        KeyBinding::make("ctrl-insert", act::Copy{}, c),
        KeyBinding::make("ctrl-x", act::Cut{}, c),
        KeyBinding::make("shift-delete", act::Cut{}, c),
        KeyBinding::make("ctrl-v", act::Paste{}, c),
        KeyBinding::make("shift-insert", act::Paste{}, c),
        KeyBinding::make("ctrl-z", act::Undo{}, c),
        KeyBinding::make("ctrl-shift-z", act::Redo{}, c),
        KeyBinding::make("ctrl-y", act::Redo{}, c),
        KeyBinding::make("enter", act::Submit{}, c),
    });
}

}  // namespace kelv
