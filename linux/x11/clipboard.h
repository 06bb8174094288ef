// The program's side of the X11 clipboard. Owning a selection means
// answering every other program's requests for as long as we own it, so one
// process-wide context keeps a connection and a hidden window of its own and
// a server thread that answers from the data the main thread stored. When
// the last handle goes, the data is handed to the desktop's clipboard
// manager so that a copy outlives the program.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/platform/clipboard.h"
#include "linux/x11/selection_transfer.h"

namespace kelv::linux_platform {

enum class SelectionKind : std::uint8_t { clipboard = 0, primary = 1 };

struct X11ClipboardContext;

class X11Clipboard {
public:
    // A handle to the live context, or a new context on `display` (ignored
    // while one lives) with its server thread "Clipboard".
    static std::expected<X11Clipboard, ClipboardError> create(const std::string& display);

    X11Clipboard(X11Clipboard&& other) noexcept = default;
    X11Clipboard& operator=(X11Clipboard&& other) noexcept;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;
    // The last handle starts the hand-over to the clipboard manager on a
    // thread "Clipboard handover" (see wait_for_clipboard_handover).
    ~X11Clipboard();

    // One entry: a text without metadata or a picture. Our own data is read
    // without asking the server; another owner's within clipboard_read_limit.
    std::expected<kelv::ClipboardItem, ClipboardError> read_item(SelectionKind kind) const;
    // Takes the selection and stores the text as UTF8_STRING; waits for no one.
    std::expected<void, ClipboardError> write_text(std::string_view text, SelectionKind kind);
    std::expected<bool, ClipboardError> is_owner(SelectionKind kind) const;
    // The types the clipboard's owner offers, as its answer to TARGETS names
    // them, learnt when the clipboard changes hands (XFixes) and asked of
    // each new owner: nothing of the data is read. None while unknown: a
    // server without XFixes, or an owner that has not answered.
    std::optional<std::vector<std::string>> offered_types() const;
    // Runs on the clipboard's server thread whenever offered_types changed.
    void on_offered_types_changed(std::function<void()> changed);

private:
    explicit X11Clipboard(std::shared_ptr<X11ClipboardContext> context) : context_(std::move(context)) {}
    void release();

    std::shared_ptr<X11ClipboardContext> context_;
};

// Waits for every hand-over started so far; the run loop calls it before the
// process ends, so the clipboard manager gets its chance (at most 100 ms).
void wait_for_clipboard_handover();

} // namespace kelv::linux_platform
