#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "content/indexer/walker_callbacks.h"
#include "content/service/service_loop.h"
#include "core/path/path.h"
#include "core/scope/exclusions.h"
#include "core/stores/index_settings.h"

namespace vorna::content {

namespace {

// What every watch walk of one root needs, worked out once per root rather
// than once per new folder: the exclusion rules, the root's file system and
// the mounts inside it.
class RootWatchSetup {
public:
    RootWatchSetup(const IndexerContext& context, std::string root)
        : root_(std::move(root)), rules_(core::ExcludeRules::compile(context.exclusions)),
          excluded_(context.excluded_folder_list()) {
        if (::stat(root_.c_str(), &root_info_) != 0) root_error_ = watch_failure_text(errno);
        if (context.mounts)
            for (std::string& mount : context.mounts())
                if (mount != root_ && core::path_within(mount, root_)) mounts_.push_back(std::move(mount));
    }

    // The path lies in the root and neither the rules nor an excluded folder leave it out.
    bool may_watch(const std::string& path) const {
        if (!core::path_within(path, root_) || rules_.is_excluded(root_, path)) return false;
        return std::ranges::none_of(excluded_, [&](const std::string& e) { return core::path_within(path, e); });
    }

    // Puts a watch on every folder from start down that is not excluded, not
    // a name the rules leave out, and on the root's own file system.
    TreeWatch watch_tree(FolderWatcher& watcher, const StopCheck& stop, const std::string& start) const {
        TreeWatch result;
        if (root_error_) {
            result.walk.start_error = root_error_;
            return result;
        }
        WatchFolderStep step;
        step.root = start;
        step.mounts = mounts_;
        step.watched = watcher.watched_folders(root_);
        step.watch = [&](std::string_view folder) -> std::expected<void, std::string> {
            auto watched = watcher.watch(root_, std::string(folder));
            if (watched) return {};
            if (watched.error().error == ENOSPC) result.limit_error = watched.error().text;
            return std::unexpected(watched.error().text);
        };
        step.subfolders = [&](std::string_view folder) {
            std::vector<std::string> children = list_watch_subfolders(rules_, root_, folder);
            // Another file system mounted inside the root is not watched.
            std::erase_if(children, [&](const std::string& child) {
                struct stat info {};
                return ::lstat(child.c_str(), &info) != 0 || info.st_dev != root_info_.st_dev;
            });
            return children;
        };
        result.walk = watch_folder_tree(
            start, excluded_, [&stop] { return stop.keep_going(); },
            [&step](const std::string& folder) { return step(folder); }, [&step] { return step.root_error; });
        return result;
    }

private:
    std::string root_;
    core::ExcludeRules rules_;
    std::vector<std::string> excluded_;
    struct stat root_info_ {};
    std::optional<std::string> root_error_;
    std::vector<std::string> mounts_;
};

} // namespace

void ServiceLoop::watch_folder(const std::string& root) {
    if (!watcher) {
        auto created = FolderWatcher::create(in.self, in.events);
        if (!created) {
            unwatched.insert(root);
            notice(std::string(cannot_watch_prefix) + created.error().text + ")");
            return;
        }
        watcher = std::move(*created);
    }
    auto filter = exclusion_filter_for_root(in.indexer.context, root);
    if (filter.verdict(root) != core::ExclusionVerdict::Included) {
        watcher->unwatch_root(root);
        unwatched.insert(root);
        return;
    }
    // On a root already watched, folders the exclusions now cover lose their
    // watches; the walk then adds those let back in and keeps every other.
    const RootWatchSetup setup(in.indexer.context, root);
    for (const std::string& folder : watcher->watched_folders(root))
        if (!setup.may_watch(folder)) watcher->unwatch_below(root, folder);
    take_tree_watch(root, setup.watch_tree(*watcher, make_stop_check(), root));
}

void ServiceLoop::take_tree_watch(const std::string& root, const TreeWatch& tree) {
    if (tree.walk.start_error) {
        watcher->unwatch_root(root);
        unwatched.insert(root);
        notice(std::string(cannot_watch_prefix) + *tree.walk.start_error + ")");
        return;
    }
    if (!tree.walk.complete) watch_incomplete = true;
    if (tree.limit_error) {
        watch_limit_reached(root, *tree.limit_error);
        return;
    }
    unwatched.erase(root);
}

void ServiceLoop::watch_limit_reached(const std::string& root, const std::string& error) {
    unwatched.insert(root);
    notice(std::string(cannot_watch_prefix) + error + ")");
    schedule.mark(root, root_rescan, now());
}

void ServiceLoop::update_watchers(const std::string& root, const std::vector<std::string>& changed,
                                  const std::vector<std::string>& removed) {
    if (!watcher || !watcher->watches_root(root)) return;
    for (const std::string& path : removed) watcher->unwatch_below(root, path);
    std::optional<RootWatchSetup> setup; // made at the first new folder, used for all
    std::set<std::string> watched = watcher->watched_folders(root);
    const StopCheck stop = make_stop_check();
    for (const std::string& path : changed) {
        if (watched.contains(path) || !core::path_within(path, root)) continue;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        if (!setup) setup.emplace(in.indexer.context, root);
        if (!setup->may_watch(path)) continue;
        if (!stop.keep_going()) {
            watch_incomplete = true;
            return;
        }
        const TreeWatch tree = setup->watch_tree(*watcher, stop, path);
        if (!tree.walk.complete) watch_incomplete = true;
        if (tree.limit_error) {
            watch_limit_reached(root, *tree.limit_error);
            return;
        }
        watched = watcher->watched_folders(root);
    }
}

void ServiceLoop::rewatch_all_roots() {
    watch_incomplete = false;
    if (!live) return; // nothing is watched
    for (const std::string& root : roots) watch_folder(root);
}

void ServiceLoop::drop_watch(const std::string& root) {
    if (watcher) watcher->unwatch_root(root);
}

} // namespace vorna::content
