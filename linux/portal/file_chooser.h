// The desktop's file and folder choosers, asked for through the portal's
// FileChooser interface; the program draws no dialog of its own. The bus
// exchange runs on a session-bus thread; the dialog tasks wait for its answer
// on the main thread without blocking it.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/app/platform.h"
#include "kelv/executor/channel.h"
#include "linux/platform/platform.h"

namespace kelv::linux_platform {

class BusThread;

// The error both dialogs answer when no portal front end offers a chooser.
kelv::Error file_picker_unavailable_error();

// The portal's name for a dialog's parent: "x11:" and the window id in hex,
// "wayland:" and the exported handle, or empty when there is none.
std::string parent_window_text(const std::optional<WindowIdentifier>& parent);

// What the portal answered: the URIs chosen, none when the dialog was
// cancelled or ended another way, or the failure of the request.
using ChosenUris = std::expected<std::optional<std::vector<std::string>>, kelv::Error>;

class FileChooserPortal {
public:
    FileChooserPortal();
    ~FileChooserPortal();
    FileChooserPortal(const FileChooserPortal&) = delete;
    FileChooserPortal& operator=(const FileChooserPortal&) = delete;

    // Any thread; never blocks. Each call is a request of its own.
    kelv::OneshotReceiver<ChosenUris> open_file(std::string parent, const kelv::PathPromptOptions& options);
    kelv::OneshotReceiver<ChosenUris> save_file(std::string parent, const std::filesystem::path& folder,
                                                const std::optional<std::string>& suggested_name);

private:
    struct Requests;
    std::shared_ptr<Requests> requests_;
    std::unique_ptr<BusThread> thread_; // last: stopped first
};

// The dialog tasks: await the parent, ask the portal, turn its answer into
// the framework's result.
kelv::Task<kelv::PathsResult> prompt_for_paths_task(std::shared_ptr<FileChooserPortal> portal, DialogParent parent,
                                                    kelv::PathPromptOptions options);
kelv::Task<kelv::NewPathResult> prompt_for_new_path_task(std::shared_ptr<FileChooserPortal> portal,
                                                         DialogParent parent, std::filesystem::path folder,
                                                         std::optional<std::string> suggested_name);

} // namespace kelv::linux_platform
