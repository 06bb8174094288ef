#include "content/service/content_service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "content/index/disk_case.h"
#include "content/indexer/folder_lists.h"
#include "content/service/service_loop.h"
#include "core/path/path.h"
#include "core/scope/root_lists.h"

namespace vorna::content {

namespace {

std::atomic<RequestId> request_counter{1};

bool same_folder(std::string_view a, std::string_view b) {
    return core::path_key(a) == core::path_key(b);
}

} // namespace

RequestId next_request_id() { return request_counter.fetch_add(1); }

ContentService ContentService::start(ContentIndexer indexer, ServiceOptions options, std::vector<std::string> folders) {
    const std::vector<std::string> roots = core::normalize_root_list(indexer.roots);
    indexer.roots = crawl_roots_with_mounts(indexer.roots);

    ContentService service;
    service.crawled_roots_ = std::make_shared<CrawledRoots>();
    service.crawled_roots_->list = indexer.roots;
    std::vector<std::string> initial;
    for (const std::string& folder : folders) initial.push_back(service.resolve_folder(folder));

    auto [command_sender, command_receiver] = make_channel<ServiceCommand>();
    auto [event_sender, event_receiver] = make_channel<ServiceEvent>();
    service.commands_ = command_sender;
    service.events_ = std::move(event_receiver);
    service.state_ = std::make_shared<SharedServiceState>();
    service.state_->state.roots = roots;
    service.pause_ = std::make_shared<std::atomic<bool>>(false);
    if (!indexer.context.stopped) indexer.context.stopped = std::make_shared<std::atomic<bool>>(false);
    service.ended_ = indexer.context.stopped;
    service.finished_ = std::make_shared<std::atomic<bool>>(false);

    ServiceThreadInputs inputs{
        .commands = std::move(command_receiver),
        .self = command_sender,
        .events = std::move(event_sender),
        .roots = roots,
        .indexer = std::move(indexer),
        .options = std::move(options),
        .state = service.state_,
        .pause = service.pause_,
        .crawled_roots = service.crawled_roots_,
        .initial_folders = std::move(initial),
    };
    try {
        service.thread_.emplace([inputs = std::move(inputs), finished = service.finished_]() mutable {
            run_service_loop(std::move(inputs));
            finished->store(true);
        });
    } catch (const std::system_error&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
    return service;
}

ContentService::~ContentService() { shutdown(service_shutdown_timeout); }

void ContentService::send(ServiceCommand command) const { commands_.send(std::move(command)); }

std::string ContentService::resolve_folder(const std::string& folder) const {
    std::vector<std::string> crawled;
    {
        std::shared_lock lock(crawled_roots_->lock);
        crawled = crawled_roots_->list;
    }
    // A folder typed in another letter case takes the case on disk; the
    // crawled spelling wins when it is one of those roots by comparison form.
    const std::set<std::string> keys(crawled.begin(), crawled.end());
    return root_spelling(keys, match_disk_case(folder, crawled), {});
}

void ContentService::add_root(const std::string& folder, std::optional<RequestId> request) {
    send(AddRoot{request, resolve_folder(folder)});
}

void ContentService::remove_root(const std::string& folder, const std::vector<std::string>& others) {
    if (!state_) return;
    send(RemoveRoot{resolve_folder(folder), others});
    state_->cancel_current();
}

RequestId ContentService::request_reindex(const std::string& folder, const std::vector<std::string>& others) {
    const RequestId request = next_request_id();
    if (state_) send(Reindex{resolve_folder(folder), others, request});
    return request;
}

void publish_roots(SharedServiceState& shared, CrawledRoots& crawled_roots, std::vector<std::string> normalized,
                   std::vector<std::string> crawled, const std::function<void(SetRoots)>& deliver) {
    std::lock_guard lock(shared.mutex);
    const std::uint64_t generation = ++shared.state.generation;
    shared.state.roots = normalized;
    {
        std::unique_lock write(crawled_roots.lock);
        crawled_roots.list = crawled;
    }
    deliver(SetRoots{std::move(crawled), std::move(normalized), generation});
    shared.state.cancel->store(true);
}

void ContentService::set_roots(const std::vector<std::string>& roots) {
    if (!state_) return;
    publish_roots(*state_, *crawled_roots_, core::normalize_root_list(roots), crawl_roots_with_mounts(roots),
                  [this](SetRoots command) { send(std::move(command)); });
}

void ContentService::add_roots(const std::vector<std::string>& folders) {
    if (!state_) return;
    const std::vector<std::string> normalized = core::normalize_root_list(folders);
    if (normalized.empty()) return;
    std::vector<std::string> crawled_new;
    for (const std::string& entry : crawl_roots_with_mounts(folders)) {
        std::string resolved = resolve_folder(entry);
        if (std::ranges::find(crawled_new, resolved) == crawled_new.end()) crawled_new.push_back(std::move(resolved));
    }
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> roots = state_->state.roots;
    for (const std::string& folder : normalized)
        if (std::ranges::none_of(roots, [&](const std::string& old) { return same_folder(old, folder); }))
            roots.push_back(folder);
    std::unique_lock write(crawled_roots_->lock);
    std::vector<std::string> crawled = crawled_roots_->list;
    for (const std::string& entry : crawled_new)
        if (std::ranges::find(crawled, entry) == crawled.end()) crawled.push_back(entry);
    const std::uint64_t generation = ++state_->state.generation;
    state_->state.roots = roots;
    crawled_roots_->list = crawled;
    write.unlock();
    send(SetRoots{crawled, roots, generation});
    state_->state.cancel->store(true);
}

void ContentService::set_exclusions(const std::vector<std::string>& exclusions) {
    if (!state_) return;
    const std::vector<std::string> normalized = core::normalize_root_list(exclusions);
    std::vector<std::string> resolved = crawl_roots_with_mounts(normalized);
    // Raised, published and sent under the mutex, so a stop check that sees
    // the new generation knows the command is already on its way.
    std::lock_guard lock(state_->mutex);
    const std::uint64_t generation = ++state_->state.exclusion_generation;
    send(SetExclusions{normalized, std::move(resolved), generation});
    state_->state.cancel->store(true);
}

void ContentService::set_live(bool on) { send(SetLive{on}); }

std::uint64_t ContentService::generation() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->state.generation;
}

std::vector<ServiceEvent> ContentService::take_events() {
    if (!state_) return {};
    return events_.drain();
}

void ContentService::shutdown(std::optional<std::chrono::milliseconds> timeout) {
    if (!state_) return;
    state_->cancel_current();
    send(Shutdown{});
    if (!thread_ || !thread_->joinable()) return;
    std::thread thread = std::move(*thread_);
    thread_.reset();
    if (!timeout) {
        thread.join();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + *timeout;
    while (!finished_->load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (finished_->load()) {
        thread.join();
        return;
    }
    // Whatever the abandoned thread still tries to write is refused.
    ended_->store(true);
    thread.detach();
}

} // namespace vorna::content
