// What an explorer window is given by the program that opens it: where its
// state files live, its language, and the services of the layers below.
// A service that is missing leaves the commands that need it disabled.
#pragma once

#include <expected>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/clipboard/file_clipboard.h"
#include "core/fs/local_file_system.h"
#include "base/os_error.h"
#include "core/text/ui_language.h"
#include "core/transfers/platform_trash.h"
#include "core/stores/tag_store.h"
#include "core/transfers/trash_source.h"
#include "core/workspace/remote_place_check.h"

namespace kelv {
class App;
}

namespace vorna::platform {
class RemoteService;
}

namespace vorna::ui {

class PlaceServices;

// Opens an item with the desktop's default application; the failure, which
// the window says in its language, when that cannot be started. One found
// later (the opener ended without opening it) goes to `failed`, at most
// once and from any thread.
using OpenFailed = std::function<void(base::OsError)>;
using OpenItem = std::function<std::expected<void, base::OsError>(const std::string& path, OpenFailed failed)>;

// Opens a document at a page with the desktop's default application.
using OpenItemAtPage = std::function<std::expected<void, base::OsError>(const std::string& path, std::uint32_t page)>;

struct ExplorerServices {
    std::optional<std::filesystem::path> data_folder; // none: defaults, nothing saved
    core::UiLanguage language = core::UiLanguage::Korean;
    std::shared_ptr<const core::LocalFileSystem> fs; // required
    std::shared_ptr<const core::FileClipboard> file_clipboard; // none: the window's own clipboard only
    std::shared_ptr<const core::PlatformTrash> trash;          // none: moving to the Trash is disabled
    std::shared_ptr<const core::TrashSource> trash_source;     // none: the Trash location cannot be listed
    std::shared_ptr<core::TagSource> tags;                     // none: listings show no tags
    OpenItem open_item;                                        // none: opening items is disabled
    OpenItemAtPage open_item_at_page;                          // none: documents open at their start
    core::RemotePlaceCheck on_remote_place;                    // none: no place is remote
    std::shared_ptr<const PlaceServices> places;               // none: the system's volumes and eject
    std::shared_ptr<const platform::RemoteService> remote;     // none: the system's mounts of servers
};

// Application global: opens a new explorer window, at a folder or at the
// default start folder. Set by the program's start-up.
struct WindowOpener {
    std::function<void(kelv::App&, std::optional<std::string> folder)> open;
};

} // namespace vorna::ui
