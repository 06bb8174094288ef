#include "kelv/window/keymap.h"

#include <algorithm>
#include <cstdlib>

namespace kelv {

KeyBinding KeyBinding::make(std::string_view keystrokes, const Action& action, std::string context) {
    auto parsed = parse_keystrokes(keystrokes);
    if (!parsed) std::abort();
    return KeyBinding{std::move(*parsed), ActionBox(action), std::move(context)};
}

Keymap::Match Keymap::match(const std::vector<Keystroke>& typed, const std::vector<std::string>& context_path) const {
    Match result;
    // depth: index in context_path + 1, 0 for bindings without a context.
    std::vector<std::pair<int, size_t>> found;
    for (size_t i = 0; i < bindings_.size(); ++i) {
        const auto& b = bindings_[i];
        int depth = 0;
        if (!b.context.empty()) {
            auto it = std::find(context_path.rbegin(), context_path.rend(), b.context);
            if (it == context_path.rend()) continue;
            depth = int(context_path.rend() - it);
        }
        if (b.keystrokes.size() < typed.size()) continue;
        bool prefix = true;
        for (size_t k = 0; k < typed.size(); ++k)
            if (!b.keystrokes[k].matches(typed[k])) prefix = false;
        if (!prefix) continue;
        if (b.keystrokes.size() == typed.size()) found.emplace_back(depth, i);
        else result.pending = true;
    }
    std::stable_sort(found.begin(), found.end(), [](auto a, auto b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second > b.second;
    });
    for (auto [depth, i] : found) result.complete.push_back(&bindings_[i]);
    return result;
}

std::vector<const KeyBinding*> Keymap::bindings_for_action(const Action& action) const {
    std::vector<const KeyBinding*> out;
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->action && it->action->equals(action)) out.push_back(&*it);
    return out;
}

}  // namespace kelv
