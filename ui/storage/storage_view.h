// The Storage by Folder view: a child view of the explorer window that the
// focused pane shows in place of its listing. For the pane's folder it shows
// the mounted volumes, the folder's bytes by kind, a block map of its largest
// items and their list. It owns the measurement behind them: one at a time,
// whose cancel flag is set when another replaces it, when the pane leaves the
// view and when the window closes. It draws only from `inputs` and its own
// state, and asks the window to act with a `StorageRequest`.
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/storage/storage_by_kind.h"
#include "kelv/app/app.h"
#include "kelv/element/virtual_list.h"
#include "kelv/executor/task.h"
#include "ui/storage/storage_scan.h"
#include "uikit/palette.h"

namespace vorna::core {
struct PaneSnapshot;
}

namespace vorna::ui {

struct ExplorerView;

// What the storage view asks of its window.
struct StorageRequest {
    struct OpenFolder {
        std::string path; // a folder's block or row was clicked
    };
    struct OpenCleanup {};
    struct OpenSync {};
    std::variant<OpenFolder, OpenCleanup, OpenSync> value;
};

// The running measurement and its cancel flag, which is set whenever the
// measurement is let go: replaced, stopped, or dropped with its view.
class StorageScanSlot {
  public:
    StorageScanSlot() = default;
    StorageScanSlot(std::shared_ptr<std::atomic<bool>> cancel, kelv::Task<void> task)
        : cancel_(std::move(cancel)), task_(std::move(task)) {}
    StorageScanSlot(StorageScanSlot&& other) noexcept = default;
    StorageScanSlot& operator=(StorageScanSlot&& other) noexcept {
        if (this != &other) {
            stop();
            cancel_ = std::move(other.cancel_);
            task_ = std::move(other.task_);
        }
        return *this;
    }
    StorageScanSlot(const StorageScanSlot&) = delete;
    StorageScanSlot& operator=(const StorageScanSlot&) = delete;
    ~StorageScanSlot() { stop(); }

    void stop() {
        if (cancel_) cancel_->store(true);
        cancel_.reset();
        task_.reset();
    }
    const std::shared_ptr<std::atomic<bool>>& cancel_flag() const { return cancel_; }

  private:
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::optional<kelv::Task<void>> task_;
};

struct StorageView {
    using Cx = kelv::Context<StorageView>;

    // What the window hands its storage view before each frame.
    struct Inputs {
        core::UiLanguage language = core::UiLanguage::Korean;
        uikit::Palette palette = uikit::Palette::for_mode(false);
        std::optional<std::string> folder; // the focused pane's folder while the view is shown
    };

    static StorageView make(std::shared_ptr<const core::LocalFileSystem> fs);

    Inputs inputs;
    std::shared_ptr<const core::LocalFileSystem> fs;
    std::string mount_table = platform::window_mount_table_path();

    // What the last measurement found, for `folder`: the entries are none
    // while it runs, and the error stands in their place when it failed.
    std::optional<std::string> folder;
    std::vector<VolumeUsage> volumes;
    std::optional<std::vector<core::StorageEntry>> entries;
    std::optional<std::string> error;
    std::uint64_t bytes_sum = 0; // of the entries' logical sizes, which their shares divide
    StorageScanSlot scan;
    kelv::VirtualListHandle list;

    // ---- storage_view.cpp
    kelv::AnyElement render(kelv::Window& window, Cx& cx);
    // The first entry of the list: the sections above the items.
    kelv::AnyElement render_header(Cx& cx);
    kelv::AnyElement render_item(std::size_t position, float width, Cx& cx);

    // ---- storage_scan_task.cpp
    // Takes the window's inputs: a folder not measured yet starts its
    // measurement; no folder stops the running one.
    void follow(Inputs next, Cx& cx);
    // Stops the running measurement and measures the folder afresh.
    void start_scan(std::string next, Cx& cx);
    void stop_scan();
    // Takes a finished measurement when it is of the folder shown.
    void apply_scan(StorageScanResult result, Cx& cx);
};

// The folder the storage view measures: the focused pane's, while the
// window shows the view and the pane shows a folder (storage_requests.cpp).
std::optional<std::string> storage_view_folder(const ExplorerView& view, const core::PaneSnapshot& pane);

// A block of the block map: its item's name and whether it is a folder.
struct TreemapBlock {
    std::string name;
    bool folder = false;
    bool operator==(const TreemapBlock&) const = default;
};

// What the block map shows: the folder measured (or being measured), its
// blocks in layout order once the measurement has finished, and the error
// of a measurement that failed.
struct StorageTreemap {
    std::optional<std::string> folder;
    std::optional<std::vector<TreemapBlock>> blocks;
    std::optional<std::string> error;
};
StorageTreemap storage_treemap(const ExplorerView& view, const kelv::App& app);

// Measures the folder afresh for the storage view.
void start_storage_scan(ExplorerView& view, std::string folder, kelv::Context<ExplorerView>& cx);

// Opens the folder of the block of that name, as a click on it does; the
// folder's path, or why there is no such block to enter.
std::expected<std::string, std::string> treemap_enter(ExplorerView& view, std::string_view name,
                                                      kelv::Context<ExplorerView>& cx);

} // namespace vorna::ui
