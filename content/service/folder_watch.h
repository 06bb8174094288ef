// Live watching of the indexed roots with inotify: one instance for the
// service, a watch per folder (never one that covers subfolders, so that
// excluded folders and other file systems inside a root stay unwatched),
// and one reader thread that turns the kernel's events into `FolderChanged`
// commands for each root the folder belongs to. A lost event queue or an
// exhausted watch limit is never a silent gap: it becomes a notice and a
// rescan of the whole root.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "content/service/channel.h"
#include "content/service/service_messages.h"

namespace vorna::content {

enum class WatchEventKind : std::uint8_t { Any, Access, Create, Modify, Remove, Other };
enum class WatchSubKind : std::uint8_t { Any, Data, Metadata, NameFrom, NameTo, NameBoth, File, Folder, Other };

struct WatchEvent {
    WatchEventKind kind = WatchEventKind::Any;
    WatchSubKind sub = WatchSubKind::Any;
    std::vector<std::string> paths;
    bool rescan_needed = false; // changes may have been missed
};
struct WatchError {
    std::string text;
};
using WatcherReport = std::variant<WatchEvent, WatchError>;

// The command one watcher report gives for a root; none for accesses and
// events without paths.
std::optional<FolderChanged> folder_change_from_event(const std::string& root, const WatcherReport& report);

struct WatchWalk {
    bool complete = true;
    std::optional<std::string> start_error;
};

// A walk that put watches on a tree, and whether the watch limit ran out on the way.
struct TreeWatch {
    WatchWalk walk;
    std::optional<std::string> limit_error;
};

// Visits the tree from start, pre-order in the callback's child order,
// skipping folders at or below an exclusion entry; stops when keep_going
// says so. The callback watches a folder and answers its children.
WatchWalk watch_folder_tree(const std::string& start, std::span<const std::string> exclusions,
                            const std::function<bool()>& keep_going,
                            const std::function<std::vector<std::string>(const std::string&)>& per_folder,
                            const std::function<std::optional<std::string>()>& start_error);

struct WatchFailure {
    int error = 0; // errno
    std::string text;
};

// The text of a failed watch, for the notice.
std::string watch_failure_text(int error);
inline constexpr std::string_view queue_overflow_text = "변경 알림이 너무 많아 일부를 놓쳤습니다";

class FolderWatcher {
public:
    // changes receives the commands, events the notices of lost events.
    static std::expected<std::unique_ptr<FolderWatcher>, WatchFailure> create(Sender<ServiceCommand> changes,
                                                                              Sender<ServiceEvent> events);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches the folder itself (not its subfolders) on behalf of the root.
    std::expected<void, WatchFailure> watch(const std::string& root, const std::string& folder);
    // Ends the root's watches on the path and every folder below it.
    void unwatch_below(const std::string& root, const std::string& path);
    void unwatch_root(const std::string& root);

    std::set<std::string> watched_folders(const std::string& root) const;
    bool watches_root(const std::string& root) const;
    std::size_t watch_count() const;

private:
    FolderWatcher(base::UniqueFd inotify, base::UniqueFd wake, Sender<ServiceCommand> changes,
                  Sender<ServiceEvent> events);
    void read_events();
    void drop_watch(const std::string& root, const std::string& folder);

    struct Watched {
        std::string folder;
        std::set<std::string> roots;
    };

    base::UniqueFd inotify_;
    base::UniqueFd wake_;
    Sender<ServiceCommand> changes_;
    Sender<ServiceEvent> events_;
    mutable std::mutex mutex_;
    std::map<int, Watched> by_descriptor_;
    std::map<std::string, std::map<std::string, int>> by_root_; // root -> folder -> descriptor
    std::thread reader_;
};

} // namespace vorna::content
