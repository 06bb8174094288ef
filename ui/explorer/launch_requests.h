// A request to show a path, from the launch arguments or from a second launch
// of the program: a plain path, a reveal (show it selected in its folder) or
// an open (reveal it and open it as a double-click would).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelv/app/app.h"

namespace vorna::ui {

struct LaunchRequest {
    enum class Kind : std::uint8_t { Plain = 0, Reveal = 1, Open = 2 };
    Kind kind = Kind::Plain;
    std::string path; // absolute once it reaches a window
    bool operator==(const LaunchRequest&) const = default;

    // "reveal:/p" and "open:/p" (the path must begin with "/"); any other
    // text, "reveal:docs" and "" included, is a plain path. Never fails.
    static LaunchRequest parse(std::string_view text);
    // The text form a second launch sends: the inverse of `parse`.
    std::string to_message() const;
    // The same request with its path made absolute against the working folder,
    // lexically: "." and repeated "/" go, ".." and a trailing "/" stay. None
    // for an empty path or when the working folder cannot be read.
    std::optional<LaunchRequest> into_absolute() const;
};

// Whether the path names a folder (links followed); none when it cannot be
// inspected, a missing path included.
std::optional<bool> path_is_folder(const std::string& path);

struct ExplorerView;

// The window's side of a request (launch_requests.cpp).
void open_launch_request(ExplorerView& view, const LaunchRequest& request, kelv::Context<ExplorerView>& cx);
void apply_launch_request(ExplorerView& view, const LaunchRequest& request, kelv::Context<ExplorerView>& cx);

} // namespace vorna::ui
