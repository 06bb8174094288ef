// Dragging items out of a window into another program: the list is checked
// and reduced here; a drag that the program itself starts is refused on
// this system (the window system starts drags from the pointer).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/os_error.h"

namespace vorna::platform {

struct DragItem {
    std::string path;
    bool is_folder = false;
    bool operator==(const DragItem&) const = default;
};

struct DragPrepareError {
    enum class Kind : std::uint8_t { NotLocalAbsolute = 1, Unreadable = 2 };
    Kind kind = Kind::NotLocalAbsolute;
    std::string path;
    std::optional<base::OsError> error; // for Unreadable
    std::string display_text() const;
};

struct SystemDragRefused {
    std::string text;
    std::vector<DragItem> items;
};

inline constexpr std::string_view system_drag_refused_text = "이 OS는 앱이 끌기 세션을 열지 않음";

class ExternalDragService {
public:
    // The paths to hand over: each checked, repeated spellings dropped and
    // items inside a dragged folder left to that folder. The first bad path
    // fails the whole list.
    std::expected<std::vector<std::string>, DragPrepareError>
    prepare_drag_items(std::span<const std::string> paths) const;

    // Calls `done` before returning, always with the refusal.
    void start_system_drag(std::span<const DragItem> items,
                           const std::function<void(const SystemDragRefused&)>& done) const;

    // Whether a path is a folder by its metadata; none when it cannot be read.
    std::optional<bool> is_folder(const std::string& path) const;
};

} // namespace vorna::platform
