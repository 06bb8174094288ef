// The body of the content service thread: receives commands, keeps the set
// of indexed roots, their watches and the work schedule, runs one work item
// at a time and reports through events. The pieces of one turn live in
// their own files (work runs, forgetting, root watches, exclusion updates);
// they all work on the one loop object that the thread owns.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/service/exclusion_locations.h"
#include "content/service/folder_watch.h"
#include "content/service/pending_paths.h"
#include "content/service/service_state.h"
#include "content/service/stop_check.h"
#include "content/service/work_schedule.h"

namespace vorna::content {

// Runs until `Shutdown` (or until no sender is left).
void run_service_loop(ServiceThreadInputs inputs);

class ServiceLoop {
public:
    explicit ServiceLoop(ServiceThreadInputs inputs);
    void run();

    // Seconds since the thread started.
    double now() const;
    void notice(std::string message, std::vector<RequestId> requests = {});
    void send_status(ServiceStatus status);

    // Commands.
    bool handle(ServiceCommand command); // false ends the loop
    void add_root(const AddRoot& command);
    void remove_root_key(const std::string& key);
    void folder_changed(const FolderChanged& command);
    void set_live(bool on);
    // Applies the newest `SetRoots` from the front of the queue and the channel.
    bool apply_pending_settings();
    // Takes every command of the kind out of the queue and the channel and
    // returns the one with the highest generation, `first` included; every
    // other command keeps its place.
    template <class Command> Command take_newest(Command first) {
        while (auto more = in.commands.try_recv()) queue.push_back(std::move(*more));
        std::deque<ServiceCommand> rest;
        for (ServiceCommand& queued : queue) {
            if (auto* later = std::get_if<Command>(&queued)) {
                if (later->generation > first.generation) first = std::move(*later);
                continue;
            }
            rest.push_back(std::move(queued));
        }
        queue = std::move(rest);
        return first;
    }

    // Work runs (work_run.cpp).
    void run_item(WorkItem item);

    // Forgetting (forget_folders.cpp): every row at or below each path goes
    // in one transaction, except what nested roots still hold; the root's
    // identity record goes with it; removed text is purged at once.
    void forget_folders(const std::vector<std::string>& paths, const std::optional<std::string>& root);

    // Watches (root_watch.cpp).
    void watch_folder(const std::string& root);
    void update_watchers(const std::string& root, const std::vector<std::string>& changed,
                         const std::vector<std::string>& removed);
    // Follows the exclusions in force: watches of newly excluded folders go,
    // folders let back in are watched, every other watch stays as it is.
    void rewatch_all_roots();
    // Takes the outcome of a watch walk over the root: notices, the
    // incomplete mark, a rescan when the watch limit ran out.
    void take_tree_watch(const std::string& root, const TreeWatch& tree);
    void drop_watch(const std::string& root);
    // Part of the root is not watched: say so, rescan it now and try again later.
    void watch_limit_reached(const std::string& root, const std::string& error);

    // Exclusions (exclusion_updates.cpp).
    void apply_exclusion_updates(const SetExclusions& command);
    void apply_exclusion_change(const SetExclusions& change);
    // Every watch follows the exclusions now in force and every root is walked again.
    void rewatch_and_rescan_all();
    void mark_every_root_moved();
    void follow_exclusion_source();
    // Leads the excluded folders to where links and mounts put them now;
    // true when a folder excluded before is no longer among them.
    bool refresh_exclusion_locations();
    // A folder list edited by hand in the settings file replaces the roots.
    void follow_saved_roots();
    StopCheck make_stop_check() const;

    // Mounts and links (service_loop.cpp): the crawl of the configured roots
    // as the mount table has it now, when it differs from the one in use.
    std::optional<std::vector<std::string>> roots_check() const;
    // Takes the new crawl: the handle resolves with it and the watches follow it.
    void roots_reload(std::vector<std::string> crawled);
    // Both, and then every root is walked again where it now leads.
    void follow_root_locations();

    // The filter's inputs for a root: excluded folders and the roots nested in it.
    PlanFilterInputs plan_inputs(const std::string& root) const;

    ServiceThreadInputs in;
    std::chrono::steady_clock::time_point start;
    std::unique_ptr<FolderWatcher> watcher;
    std::deque<ServiceCommand> queue;
    std::set<std::string> roots;
    WorkSchedule schedule;
    ChangeStream changes; // the watchers' reports, so a burst is taken whole
    std::map<std::string, std::vector<RequestId>> requests;
    std::uint64_t file_op_generation = 0;
    std::set<std::string> unwatched;
    ServiceStatus last_status = Idle{};
    std::uint64_t loop_generation = 0;
    std::uint64_t applied_exclusions = 0;
    std::vector<std::string> added_exclusions; // through the handle, maybe not saved yet
    std::vector<LocationPair> exclusion_locations; // where the resolver led each excluded folder
    std::vector<LocationPair> walked_locations;    // where walks of the resolved list ended
    bool live = true;
    bool watch_incomplete = false;
    double roots_checked_at = -1e9;
    std::shared_ptr<RecheckState> recheck = std::make_shared<RecheckState>();
};

} // namespace vorna::content
