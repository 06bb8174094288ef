#include "content/service/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/thread_name.h"
#include "base/utf8.h"
#include "core/path/path.h"

namespace vorna::content {

namespace {

constexpr std::uint32_t folder_mask = IN_CREATE | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW |
                                      IN_EXCL_UNLINK;

std::string without_trailing_separators(std::string_view text) {
    while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.remove_suffix(1);
    return std::string(text);
}

WatchEvent event_from_inotify(const inotify_event& raw, const std::string& folder) {
    WatchEvent event;
    const std::string name = raw.len ? std::string(raw.name) : std::string();
    const std::string path = name.empty() ? folder : core::join_path(folder, name);
    event.paths.push_back(path);
    const bool is_folder = raw.mask & IN_ISDIR;
    if (raw.mask & IN_CREATE) event.kind = WatchEventKind::Create;
    else if (raw.mask & IN_CLOSE_WRITE) event = {WatchEventKind::Modify, WatchSubKind::Data, {path}};
    else if (raw.mask & IN_ATTRIB) event = {WatchEventKind::Modify, WatchSubKind::Metadata, {path}};
    else if (raw.mask & IN_MOVED_FROM) event = {WatchEventKind::Modify, WatchSubKind::NameFrom, {path}};
    else if (raw.mask & IN_MOVED_TO) event = {WatchEventKind::Modify, WatchSubKind::NameTo, {path}};
    else if (raw.mask & IN_DELETE)
        event = {WatchEventKind::Remove, is_folder ? WatchSubKind::Folder : WatchSubKind::File, {path}};
    // The watched folder itself went away or moved off: gone from here.
    else if (raw.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) event = {WatchEventKind::Remove, WatchSubKind::Folder, {folder}};
    else event.kind = WatchEventKind::Other;
    return event;
}

void merge_into(std::map<std::string, FolderChanged>& batch, FolderChanged change) {
    auto [slot, inserted] = batch.try_emplace(change.root, change);
    if (inserted) return;
    FolderChanged& into = slot->second;
    into.changed.insert(into.changed.end(), change.changed.begin(), change.changed.end());
    into.removed.insert(into.removed.end(), change.removed.begin(), change.removed.end());
    for (std::string& path : change.rescan)
        if (std::ranges::find(into.rescan, path) == into.rescan.end()) into.rescan.push_back(std::move(path));
    into.root_removed |= change.root_removed;
}

} // namespace

std::optional<FolderChanged> folder_change_from_event(const std::string& root, const WatcherReport& report) {
    const auto* event = std::get_if<WatchEvent>(&report);
    if (!event || event->rescan_needed) return FolderChanged{.root = root, .rescan = {root}};
    if (event->kind == WatchEventKind::Access) return std::nullopt;
    const bool gone_all = event->kind == WatchEventKind::Remove && event->sub != WatchSubKind::File;
    std::size_t gone_count = 0;
    if (event->kind == WatchEventKind::Modify && event->sub == WatchSubKind::NameFrom) gone_count = event->paths.size();
    if (event->kind == WatchEventKind::Modify && event->sub == WatchSubKind::NameBoth) gone_count = 1;
    FolderChanged change{.root = root};
    const std::string bare_root = without_trailing_separators(root);
    for (std::size_t i = 0; i < event->paths.size(); ++i) {
        std::string text = base::utf8_lossy(event->paths[i]);
        if (event->kind == WatchEventKind::Remove && without_trailing_separators(text) == bare_root)
            change.root_removed = 1;
        if (gone_all || i < gone_count) change.removed.push_back(text);
        change.changed.push_back(std::move(text));
    }
    if (change.changed.empty()) return std::nullopt;
    return change;
}

WatchWalk watch_folder_tree(const std::string& start, std::span<const std::string> exclusions,
                            const std::function<bool()>& keep_going,
                            const std::function<std::vector<std::string>(const std::string&)>& per_folder,
                            const std::function<std::optional<std::string>()>& start_error) {
    std::vector<std::string> stack{start};
    while (!stack.empty()) {
        std::string folder = std::move(stack.back());
        stack.pop_back();
        if (std::ranges::any_of(exclusions, [&](const std::string& e) { return core::path_within(folder, e); }))
            continue;
        if (!keep_going()) return {false, start_error()};
        std::vector<std::string> children = per_folder(folder);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
    }
    return {true, start_error()};
}

std::string watch_failure_text(int error) {
    // The kernel reports an exhausted watch limit as a full device.
    if (error == ENOSPC) return "감시할 수 있는 폴더 수의 한도에 이르렀습니다 (fs.inotify.max_user_watches)";
    return std::system_category().message(error);
}

std::expected<std::unique_ptr<FolderWatcher>, WatchFailure> FolderWatcher::create(Sender<ServiceCommand> changes,
                                                                                  Sender<ServiceEvent> events) {
    base::UniqueFd inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!inotify) return std::unexpected(WatchFailure{errno, watch_failure_text(errno)});
    base::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return std::unexpected(WatchFailure{errno, watch_failure_text(errno)});
    return std::unique_ptr<FolderWatcher>(
        new FolderWatcher(std::move(inotify), std::move(wake), std::move(changes), std::move(events)));
}

FolderWatcher::FolderWatcher(base::UniqueFd inotify, base::UniqueFd wake, Sender<ServiceCommand> changes,
                             Sender<ServiceEvent> events)
    : inotify_(std::move(inotify)), wake_(std::move(wake)), changes_(std::move(changes)), events_(std::move(events)) {
    reader_ = std::thread([this] {
        base::set_thread_name("vorna-watch");
        read_events();
    });
}

FolderWatcher::~FolderWatcher() {
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
    reader_.join();
}

void FolderWatcher::read_events() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        // Everything read in one go goes out as one command per root, so a
        // burst of changes reaches the service as a few commands.
        std::map<std::string, FolderChanged> batch;
        bool overflowed = false;
        for (;;) {
            const ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
            if (got <= 0) break;
            std::lock_guard lock(mutex_);
            for (ssize_t at = 0; at < got;) {
                const auto& raw = *reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + raw.len);
                if (raw.mask & IN_Q_OVERFLOW) {
                    overflowed = true;
                    continue;
                }
                auto found = by_descriptor_.find(raw.wd);
                if (found == by_descriptor_.end()) continue;
                if (raw.mask & IN_IGNORED) {
                    for (const std::string& root : found->second.roots) {
                        auto folders = by_root_.find(root);
                        if (folders != by_root_.end()) folders->second.erase(found->second.folder);
                    }
                    by_descriptor_.erase(found);
                    continue;
                }
                const WatcherReport report = event_from_inotify(raw, found->second.folder);
                for (const std::string& root : found->second.roots)
                    if (auto change = folder_change_from_event(root, report)) merge_into(batch, std::move(*change));
            }
        }
        if (overflowed) {
            std::lock_guard lock(mutex_);
            for (const auto& [root, folders] : by_root_)
                merge_into(batch, *folder_change_from_event(root, WatchError{std::string(queue_overflow_text)}));
            events_.send(service_event::Notice{
                std::string(cannot_watch_prefix) + std::string(queue_overflow_text) + ")", {}});
        }
        for (auto& [root, change] : batch) changes_.send(std::move(change));
    }
}

std::expected<void, WatchFailure> FolderWatcher::watch(const std::string& root, const std::string& folder) {
    std::lock_guard lock(mutex_);
    // A root configured through a link is watched where it leads; links met
    // below it are never followed.
    const std::uint32_t mask = folder == root ? folder_mask & ~IN_DONT_FOLLOW : folder_mask;
    const int wd = ::inotify_add_watch(inotify_.get(), folder.c_str(), mask);
    if (wd < 0) return std::unexpected(WatchFailure{errno, watch_failure_text(errno)});
    Watched& watched = by_descriptor_[wd];
    if (watched.folder.empty()) watched.folder = folder;
    watched.roots.insert(root);
    by_root_[root][folder] = wd;
    return {};
}

void FolderWatcher::drop_watch(const std::string& root, const std::string& folder) {
    auto folders = by_root_.find(root);
    if (folders == by_root_.end()) return;
    auto slot = folders->second.find(folder);
    if (slot == folders->second.end()) return;
    const int wd = slot->second;
    folders->second.erase(slot);
    auto watched = by_descriptor_.find(wd);
    if (watched == by_descriptor_.end()) return;
    watched->second.roots.erase(root);
    // A folder inside two nested roots keeps its watch for the other one.
    if (watched->second.roots.empty()) {
        ::inotify_rm_watch(inotify_.get(), wd);
        by_descriptor_.erase(watched);
    }
}

void FolderWatcher::unwatch_below(const std::string& root, const std::string& path) {
    std::lock_guard lock(mutex_);
    auto folders = by_root_.find(root);
    if (folders == by_root_.end()) return;
    const std::string base = without_trailing_separators(path);
    std::vector<std::string> gone;
    for (auto it = folders->second.lower_bound(base); it != folders->second.end(); ++it) {
        if (!it->first.starts_with(base)) break;
        if (core::path_within(it->first, base)) gone.push_back(it->first);
    }
    for (const std::string& folder : gone) drop_watch(root, folder);
}

void FolderWatcher::unwatch_root(const std::string& root) {
    std::lock_guard lock(mutex_);
    auto folders = by_root_.find(root);
    if (folders == by_root_.end()) return;
    std::vector<std::string> gone;
    for (const auto& [folder, wd] : folders->second) gone.push_back(folder);
    for (const std::string& folder : gone) drop_watch(root, folder);
    by_root_.erase(root);
}

std::set<std::string> FolderWatcher::watched_folders(const std::string& root) const {
    std::lock_guard lock(mutex_);
    std::set<std::string> out;
    if (auto folders = by_root_.find(root); folders != by_root_.end())
        for (const auto& [folder, wd] : folders->second) out.insert(folder);
    return out;
}

bool FolderWatcher::watches_root(const std::string& root) const {
    std::lock_guard lock(mutex_);
    return by_root_.contains(root);
}

std::size_t FolderWatcher::watch_count() const {
    std::lock_guard lock(mutex_);
    return by_descriptor_.size();
}

} // namespace vorna::content
