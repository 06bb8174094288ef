#pragma once
// The framework's error value: a message with the chain of causes under it.

#include <string>
#include <vector>

namespace kelv {

struct Error {
    std::string message;
    std::vector<std::string> causes;  // outermost first

    // Wraps this error under a new context text; the old message becomes the first cause.
    Error context(std::string outer) const {
        Error e{std::move(outer), {message}};
        e.causes.insert(e.causes.end(), causes.begin(), causes.end());
        return e;
    }
    // "context: cause: cause", the form used in log lines.
    std::string chain() const {
        std::string out = message;
        for (const auto& c : causes) out += ": " + c;
        return out;
    }
    friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace kelv
