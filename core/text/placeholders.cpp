#include "core/text/placeholders.h"

namespace vorna::core {

std::string fill_placeholders(std::string_view text, std::span<const PlaceholderArg> args) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == std::string_view::npos) {
            break;
        }
        out.append(text, pos, open - pos);
        const std::size_t close = text.find('}', open + 1);
        const PlaceholderArg* match = nullptr;
        if (close != std::string_view::npos) {
            const std::string_view name = text.substr(open + 1, close - open - 1);
            for (const PlaceholderArg& arg : args) {
                if (arg.name == name) {
                    match = &arg;
                    break;
                }
            }
        }
        if (match != nullptr) {
            out.append(match->value);
            pos = close + 1;
        } else {
            // Keep the brace as text; whatever follows is scanned again, so
            // "{{n}}" still fills the inner placeholder.
            out.push_back('{');
            pos = open + 1;
        }
    }
    out.append(text.substr(pos));
    return out;
}

std::string fill_placeholders(std::string_view text, std::initializer_list<PlaceholderArg> args) {
    return fill_placeholders(text, std::span<const PlaceholderArg>(args.begin(), args.size()));
}

} // namespace vorna::core
