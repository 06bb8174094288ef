#pragma once
// Key bindings: keystrokes bound to actions, optionally only inside a key context (an
// element that sets `key_context("Editor")` and everything below it).

#include <string>
#include <vector>

#include "kelv/platform/action.h"
#include "kelv/platform/keystroke.h"

namespace kelv {

struct KeyBinding {
    std::vector<Keystroke> keystrokes;  // one, or a sequence such as "ctrl-k ctrl-s"
    ActionBox action;
    std::string context;  // empty: anywhere

    // Builds a binding from a keystroke text; a bad text is a programming error here, so
    // texts from users go through parse_keystrokes and KeyBinding{...} instead.
    static KeyBinding make(std::string_view keystrokes, const Action& action, std::string context = {});
};

// The bindings that match a keystroke typed with `pending` keystrokes before it, for the
// key contexts along the focus path (outermost first). Deeper contexts come first, and
// within one context the binding added last wins.
class Keymap {
public:
    void add(KeyBinding binding) { bindings_.push_back(std::move(binding)); }
    void clear() { bindings_.clear(); }
    const std::vector<KeyBinding>& bindings() const { return bindings_; }

    struct Match {
        std::vector<const KeyBinding*> complete;  // best first
        bool pending = false;                     // a longer sequence could still match
    };
    Match match(const std::vector<Keystroke>& typed, const std::vector<std::string>& context_path) const;
    // The bindings for an action, most recent first (for showing shortcuts in menus).
    std::vector<const KeyBinding*> bindings_for_action(const Action& action) const;

private:
    std::vector<KeyBinding> bindings_;
};

}  // namespace kelv
