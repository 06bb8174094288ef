#include <sys/stat.h>

#include <cerrno>

#include "content/indexer/walker_callbacks.h"
#include "content/service/service_loop.h"
#include "core/path/path.h"
#include "core/scope/exclusions.h"
#include "core/stores/index_settings.h"

namespace vorna::content {

namespace {

struct TreeWatch {
    WatchWalk walk;
    std::optional<std::string> limit_error; // the watch limit ran out somewhere
};

std::vector<std::string> excluded_folder_entries(const std::vector<std::string>& exclusions) {
    std::vector<std::string> folders;
    for (const std::string& entry : exclusions)
        if (!entry.empty() && core::is_folder_path_entry(entry)) folders.push_back(entry);
    return folders;
}

// Puts a watch on every folder from start down that is not excluded, not a
// name the rules leave out, and on the root's own file system.
TreeWatch watch_tree(FolderWatcher& watcher, const IndexerContext& context, const StopCheck& stop,
                     const std::string& root, const std::string& start) {
    TreeWatch result;
    struct stat root_info {};
    if (::stat(root.c_str(), &root_info) != 0) {
        result.walk.start_error = watch_failure_text(errno);
        return result;
    }
    const core::ExcludeRules rules = core::ExcludeRules::compile(context.exclusions);
    WatchFolderStep step;
    step.root = start;
    if (context.mounts)
        for (std::string& mount : context.mounts())
            if (mount != root && core::path_within(mount, root)) step.mounts.push_back(std::move(mount));
    step.watched = watcher.watched_folders(root);
    step.watch = [&](std::string_view folder) -> std::expected<void, std::string> {
        auto watched = watcher.watch(root, std::string(folder));
        if (watched) return {};
        if (watched.error().error == ENOSPC) result.limit_error = watched.error().text;
        return std::unexpected(watched.error().text);
    };
    step.subfolders = [&](std::string_view folder) {
        std::vector<std::string> children = list_watch_subfolders(rules, root, folder);
        // Another file system mounted inside the root is not watched.
        std::erase_if(children, [&](const std::string& child) {
            struct stat info {};
            return ::lstat(child.c_str(), &info) != 0 || info.st_dev != root_info.st_dev;
        });
        return children;
    };
    result.walk = watch_folder_tree(
        start, excluded_folder_entries(context.exclusions), [&stop] { return stop.keep_going(); },
        [&step](const std::string& folder) { return step(folder); }, [&step] { return step.root_error; });
    return result;
}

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
    const TreeWatch tree = watch_tree(*watcher, in.indexer.context, make_stop_check(), root, root);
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
    const std::vector<std::string> excluded = excluded_folder_entries(in.indexer.context.exclusions);
    const core::ExcludeRules rules = core::ExcludeRules::compile(in.indexer.context.exclusions);
    std::set<std::string> watched = watcher->watched_folders(root);
    const StopCheck stop = make_stop_check();
    for (const std::string& path : changed) {
        if (watched.contains(path) || !core::path_within(path, root) || rules.is_excluded(root, path)) continue;
        if (std::ranges::any_of(excluded, [&](const std::string& e) { return core::path_within(path, e); })) continue;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        if (!stop.keep_going()) {
            watch_incomplete = true;
            return;
        }
        const TreeWatch tree = watch_tree(*watcher, in.indexer.context, stop, root, path);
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
    for (const std::string& root : roots) {
        drop_watch(root);
        unwatched.erase(root);
        if (live) watch_folder(root);
    }
}

void ServiceLoop::drop_watch(const std::string& root) {
    if (watcher) watcher->unwatch_root(root);
}

} // namespace vorna::content
