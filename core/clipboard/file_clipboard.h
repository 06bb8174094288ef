// The system's file clipboard as a window sees it: a list of files marked
// copied or cut, with a change stamp that moves whenever another program
// writes the clipboard. The platform layer implements it over its clipboard
// tools and hands it to the windows; without one, pastes use only the
// window's own clipboard.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>

#include "core/clipboard/clipboard_files.h"

namespace vorna::core {

struct FileClipboardError {
    // Unsupported: this system offers no file clipboard at all.
    enum class Kind : std::uint8_t { Unsupported = 0, Other = 1 };
    Kind kind = Kind::Other;
    std::string text;
    bool operator==(const FileClipboardError&) const = default;
};

struct FileClipboardContent {
    std::optional<std::uint64_t> stamp; // none when the platform keeps no stamp
    // The file list, none when the clipboard holds no files, or why it could not be read.
    std::expected<std::optional<ClipboardList>, FileClipboardError> files;
};

class FileClipboard {
public:
    virtual ~FileClipboard() = default;
    // May block on a clipboard tool; callers run it off the main thread. A stop
    // request ends the wait (the tool is given up on) with an error of kind Other.
    virtual std::expected<FileClipboardContent, FileClipboardError> read(std::stop_token stop) const = 0;
    // Puts the list on the clipboard as copied or cut files; the error's text on failure.
    virtual std::expected<void, std::string> write(const ClipboardList& list) const = 0;
};

} // namespace vorna::core
