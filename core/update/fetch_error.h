// Why the updater could not fetch a document over HTTP.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vorna::core {

inline constexpr std::string_view fetch_too_large_text = "응답이 상한을 넘음";
// A download the user stopped.
inline constexpr std::string_view fetch_cancelled_text = "취소됨";

struct FetchError {
    struct Status { // the server answered with a failure status
        std::uint16_t code = 0;
        bool operator==(const Status&) const = default;
    };
    struct TooLarge { // the response went past the caller's size limit
        bool operator==(const TooLarge&) const = default;
    };
    struct Other {
        std::string message;
        bool operator==(const Other&) const = default;
    };

    std::variant<Status, TooLarge, Other> error;

    // "HTTP 404", "응답이 상한을 넘음", or the message unchanged.
    std::string to_text() const;

    bool operator==(const FetchError&) const = default;
};

} // namespace vorna::core
