// The error of the state-file store: the operating system's error number, or
// a kind with a fixed message.
#pragma once

#include <string>
#include <string_view>

namespace vorna::core {

enum class StoreErrorKind { os, other, invalid_input, write_zero };

struct StoreError {
    StoreErrorKind kind = StoreErrorKind::other;
    int code = 0;        // errno for kind os, else 0
    std::string message; // the fixed text of the other kinds

    static StoreError os(int errno_value) { return StoreError{.kind = StoreErrorKind::os, .code = errno_value}; }
    static StoreError with_message(StoreErrorKind kind, std::string_view message) {
        return StoreError{.kind = kind, .message = std::string(message)};
    }

    // The system's description and number ("No such file or directory (os
    // error 2)"), or the fixed message.
    std::string display_text() const;
    bool is_not_found() const;
    bool operator==(const StoreError&) const = default;
};

// The one line a window prints when a store cannot be saved: a fixed text
// ending in ": ", then the error's text.
void print_store_failure(std::string_view prefix, const StoreError& error);

} // namespace vorna::core
