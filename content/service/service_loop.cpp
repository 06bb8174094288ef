#include "content/service/service_loop.h"

#include <algorithm>
#include <thread>

#include "content/indexer/folder_lists.h"
#include "content/indexer/root_records.h"
#include "content/search/search_scopes.h"
#include "content/service/pending_paths.h"
#include "core/path/path.h"
#include "core/scope/exclusions.h"
#include "core/stores/index_settings.h"

namespace vorna::content {

namespace {

using namespace std::chrono_literals;

constexpr auto pause_step = 200ms;

template <typename T>
bool holds(const ServiceCommand& command) {
    return std::holds_alternative<T>(command);
}

} // namespace

void run_service_loop(ServiceThreadInputs inputs) {
    ServiceLoop loop(std::move(inputs));
    loop.run();
}

ServiceLoop::ServiceLoop(ServiceThreadInputs inputs)
    : in(std::move(inputs)), start(std::chrono::steady_clock::now()), live(in.options.live) {
    {
        std::lock_guard lock(in.state->mutex);
        applied_exclusions = in.state->state.exclusion_generation;
    }
    for (const std::string& folder : in.initial_folders) queue.push_back(AddRoot{std::nullopt, folder});
    // The settings file as it is now is the starting point; later edits count.
    if (in.options.settings_source) (void)in.options.settings_source->current_exclusions(false);
    if (in.indexer.context.fs) file_op_generation = in.indexer.context.fs->file_op_state().generation;
    IndexerContext& context = in.indexer.context;
    if (!context.excluded_folders) context.excluded_folders = crawl_roots_with_mounts(context.exclusions);
    (void)refresh_exclusion_locations();
}

double ServiceLoop::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ServiceLoop::notice(std::string message, std::vector<RequestId> answered) {
    in.events.send(service_event::Notice{std::move(message), std::move(answered)});
}

void ServiceLoop::send_status(ServiceStatus status) {
    last_status = status;
    in.events.send(service_event::Status{std::move(status)});
}

void ServiceLoop::run() {
    for (;;) {
        if (queue.empty()) {
            std::chrono::duration<double> wait = 60s;
            if (in.pause->load()) wait = 3600s;
            // A settings file edited by hand is noticed within a few seconds.
            if (in.options.settings_source) wait = std::min<std::chrono::duration<double>>(wait, 5s);
            // Work that falls due wakes the loop then, not at the next settings look.
            if (auto due = schedule.next_due()) {
                wait = std::min<std::chrono::duration<double>>(
                    wait, std::chrono::duration<double>(std::clamp(*due - now(), 0.0, 30.0)));
            }
            if (auto settles = changes.settles_at(now())) {
                wait = std::min<std::chrono::duration<double>>(wait, std::chrono::duration<double>(*settles - now()));
            }
            if (in.indexer.context.fs) {
                const core::FileOpState ops = in.indexer.context.fs->file_op_state();
                // The program's own file operations are indexed almost at once.
                if (ops.generation != file_op_generation) wait = 0s;
                else if (ops.busy) wait = std::min<std::chrono::duration<double>>(wait, 2s);
            }
            ServiceCommand command;
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
            switch (in.commands.recv_until(deadline, command)) {
            case Receiver<ServiceCommand>::Wait::Got: queue.push_back(std::move(command)); break;
            case Receiver<ServiceCommand>::Wait::TimedOut: break;
            case Receiver<ServiceCommand>::Wait::Disconnected: return;
            }
        }
        while (auto more = in.commands.try_recv()) queue.push_back(std::move(*more));

        (void)in.indexer.context.index->purge_if_pending();
        follow_exclusion_source();
        follow_saved_roots();

        while (!queue.empty()) {
            ServiceCommand command = std::move(queue.front());
            queue.pop_front();
            if (!handle(std::move(command))) return;
        }

        if (in.indexer.context.fs) {
            const std::uint64_t generation = in.indexer.context.fs->file_op_state().generation;
            if (generation != file_op_generation) {
                file_op_generation = generation;
                // Watched roots learn of the change from their watchers and
                // run only the changed paths; a root nobody watches may have
                // missed it and is walked again.
                const double t = now();
                for (const std::string& root : roots)
                    if (!live || unwatched.contains(root)) schedule.mark(root, changes_missed, t);
                if (live)
                    for (const std::string& root : std::set<std::string>(unwatched)) watch_folder(root);
            }
        }

        std::optional<std::uint8_t> pause_reason;
        if (in.pause->load()) pause_reason = 0;
        else if (in.options.activity->should_pause()) pause_reason = 1;
        if (pause_reason) {
            if (last_status != ServiceStatus{Paused{*pause_reason}}) send_status(Paused{*pause_reason});
            std::this_thread::sleep_for(pause_step);
            if (!in.pause->load()) in.self.send(Wake{});
            continue;
        }

        // Changes still arriving: more of the same burst may follow at once.
        if (changes.settles_at(now())) continue;
        if (auto item = schedule.take_due(now())) run_item(std::move(*item));
        if (!std::holds_alternative<Idle>(last_status) && schedule.all_settled()) send_status(Idle{});
    }
}

bool ServiceLoop::handle(ServiceCommand command) {
    return std::visit(
        [this, &command](auto& c) -> bool {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, AddRoot>) {
                add_root(c);
            } else if constexpr (std::is_same_v<T, RemoveRoot>) {
                remove_root_key(root_spelling(roots, c.root, c.others));
            } else if constexpr (std::is_same_v<T, Reindex>) {
                const std::string key = root_spelling(roots, c.root, c.others);
                if (roots.contains(key)) {
                    requests[key].push_back(c.request);
                    schedule.mark(key, reindex_requested, now());
                } else {
                    notice(std::string(not_a_root_prefix) + c.root + ")", {c.request});
                }
            } else if constexpr (std::is_same_v<T, SetRoots>) {
                queue.push_front(std::move(command));
                apply_pending_settings();
            } else if constexpr (std::is_same_v<T, SetLive>) {
                set_live(c.on);
            } else if constexpr (std::is_same_v<T, Shutdown>) {
                return false;
            } else if constexpr (std::is_same_v<T, FolderChanged>) {
                folder_changed(c);
            } else if constexpr (std::is_same_v<T, SetExclusions>) {
                apply_exclusion_updates(c);
            }
            return true;
        },
        command);
}

void ServiceLoop::add_root(const AddRoot& command) {
    const std::string& root = command.root;
    if (command.request) requests[root].push_back(*command.request);
    roots.insert(root);
    if (live) watch_folder(root);
    auto filter = exclusion_filter_for_root(in.indexer.context, root);
    if (filter.verdict(root) == core::ExclusionVerdict::Included) {
        auto recorded = check_root_identity(*in.indexer.context.index, *in.indexer.context.stopped, root);
        if (!recorded) notice(recorded.error().display_text());
    }
    schedule.mark(root, root_added, now());
}

void ServiceLoop::remove_root_key(const std::string& key) {
    requests.erase(key); // waiting requests go unanswered
    roots.erase(key);
    unwatched.erase(key);
    drop_watch(key);
    schedule.retain_roots(roots);
    forget_folders({key}, key);
}

bool ServiceLoop::apply_pending_settings() {
    if (queue.empty() || !holds<SetRoots>(queue.front())) return false;
    SetRoots first = std::get<SetRoots>(std::move(queue.front()));
    queue.pop_front();
    // Only the newest root list counts; the other commands keep their order.
    SetRoots newest = take_newest(std::move(first));
    if (newest.generation <= loop_generation) return false;

    const std::set<std::string> wanted(newest.roots.begin(), newest.roots.end());
    for (const std::string& root : std::set<std::string>(roots))
        if (!wanted.contains(root)) remove_root_key(root);
    in.indexer.roots = newest.crawled;
    in.roots = newest.roots;
    for (const std::string& root : newest.roots)
        if (!roots.contains(root)) add_root(AddRoot{std::nullopt, root});
    loop_generation = newest.generation;
    return true;
}

std::optional<std::vector<std::string>> ServiceLoop::roots_check() const {
    std::vector<std::string> crawled = crawl_roots_with_mounts(in.roots);
    if (crawled == in.indexer.roots) return std::nullopt;
    return crawled;
}

void ServiceLoop::roots_reload(std::vector<std::string> crawled) {
    {
        std::unique_lock write(in.crawled_roots->lock);
        in.crawled_roots->list = crawled;
    }
    in.indexer.roots = std::move(crawled);
    // A root that leads elsewhere now has other folders under the same
    // names: its watches are made afresh rather than kept by name.
    if (!live) return;
    watch_incomplete = false;
    for (const std::string& root : roots) {
        drop_watch(root);
        unwatched.erase(root);
        watch_folder(root);
    }
}

void ServiceLoop::follow_root_locations() {
    // An excluded folder may lead elsewhere now too; the watches made for
    // moved roots then follow the new places at once.
    const bool exclusions_moved = refresh_exclusion_locations();
    const auto crawled = roots_check();
    if (crawled) {
        roots_reload(*crawled);
        mark_every_root_moved();
    } else if (exclusions_moved) {
        rewatch_and_rescan_all();
    }
}

void ServiceLoop::set_live(bool on) {
    if (on == live) return;
    live = on;
    unwatched.clear();
    for (const std::string& root : roots) {
        if (on) {
            watch_folder(root);
            // What changed while nobody watched is picked up by a run.
            schedule.mark(root, changes_missed, now());
        } else {
            drop_watch(root);
        }
    }
}

PlanFilterInputs ServiceLoop::plan_inputs(const std::string& root) const {
    PlanFilterInputs inputs{.data_folder = in.options.state_folder,
                            .include_hidden = in.indexer.context.flag};
    inputs.exclusions = in.indexer.context.excluded_folder_list();
    // A root nested in this one does its own work.
    for (const std::string& other : roots)
        if (other != root && core::path_within(other, root)) inputs.exclusions.push_back(other);
    for (const std::string& other : in.indexer.roots)
        if (other != root && core::path_within(other, root) && !core::path_within(root, other))
            inputs.exclusions.push_back(other);
    return inputs;
}

void ServiceLoop::folder_changed(const FolderChanged& command) {
    const std::string& root = command.root;
    if (!roots.contains(root)) return;
    // A burst brings thousands of these; the crawl reads the mount table and
    // lists folders, so it is asked at most once a second here (every run
    // asks again before it starts).
    if (const double t = now(); t - roots_checked_at >= 1.0) {
        roots_checked_at = t;
        follow_root_locations();
    }
    if (live) update_watchers(root, command.changed, command.removed);

    const core::ExcludeRules rules = core::ExcludeRules::compile(in.indexer.context.exclusions);
    const std::vector<std::string> all_mounts =
        in.indexer.context.mounts ? in.indexer.context.mounts() : std::vector<std::string>{};
    std::vector<std::string> mounts;
    for (const std::string& mount : all_mounts)
        if (mount != root && core::path_within(mount, root)) mounts.push_back(mount);
    auto keep = [&](const std::string& path) {
        if (!core::path_within(path, root)) return false;
        if (rules.is_excluded(root, path)) return false;
        return std::ranges::none_of(mounts, [&](const std::string& m) { return core::path_within(path, m); });
    };
    std::vector<std::string> changed, rescan;
    std::ranges::copy_if(command.changed, std::back_inserter(changed), keep);
    // A rescan of the root or above it stays: it asks for the whole root.
    std::ranges::copy_if(command.rescan, std::back_inserter(rescan),
                         [&](const std::string& path) { return core::path_key_within(root, path) || keep(path); });
    // The root's own filter has the last word; the program's data folder is
    // left to the schedule's filter, which never takes it.
    core::ExclusionFilter filter = exclusion_filter_for_root(in.indexer.context, root, all_mounts);
    changed = collect_paths_in_scope(changed, root, in.options.state_folder, filter);
    rescan = collect_paths_in_scope(rescan, root, in.options.state_folder, filter);

    const ChangePlan plan = plan_folder_changes(changed, rescan, command.root_removed != 0, root, plan_inputs(root));
    const double t = now();
    // Only changes that leave work count as a burst still arriving: writes in
    // an excluded folder must not hold back every root's work.
    if (!plan.changed.empty() || !plan.rescan.empty() || plan.kind != no_root_work) changes.note(t);
    schedule.note_changes(root, plan.changed, plan.rescan, t);
    if (plan.kind != no_root_work) schedule.mark(root, plan.kind, t);
    // Lost events may have hidden new folders too: watch whatever is unwatched now.
    if (plan.kind == root_rescan && live) watch_folder(root);
}

} // namespace vorna::content
