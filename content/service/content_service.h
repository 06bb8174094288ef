// The program's one handle on the content service: starts the service
// thread, tells it which folders to index and which to leave out, asks for
// re-indexing, switches live watching, drains what the thread reports, and
// stops it. Sending never blocks; after shutdown every request is a no-op.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/service/service_state.h"

namespace vorna::content {

inline constexpr auto service_shutdown_timeout = std::chrono::seconds(2);

class ContentService {
public:
    static ContentService start(ContentIndexer indexer, ServiceOptions options, std::vector<std::string> folders);

    ContentService(ContentService&&) noexcept = default;
    ContentService(const ContentService&) = delete;
    ContentService& operator=(const ContentService&) = delete;
    // Stops the thread as shutdown does, with the standard timeout.
    ~ContentService();

    // The key under which the thread knows the folder.
    std::string resolve_folder(const std::string& folder) const;
    void add_root(const std::string& folder, std::optional<RequestId> request);
    void remove_root(const std::string& folder, const std::vector<std::string>& others);
    RequestId request_reindex(const std::string& folder, const std::vector<std::string>& others);
    void set_roots(const std::vector<std::string>& roots);
    void add_roots(const std::vector<std::string>& folders);
    // Replaces the exclusion list (excluded folders, then name patterns).
    void set_exclusions(const std::vector<std::string>& exclusions);
    void set_live(bool on);
    std::uint64_t generation() const;
    std::vector<ServiceEvent> take_events();
    // Cancels the running work and stops the thread; one that has not ended
    // by the timeout is left behind with `ended` set, so that it can no
    // longer write to the index. Without a timeout, waits for it.
    void shutdown(std::optional<std::chrono::milliseconds> timeout);

    // The flag every index write of the service checks.
    const std::shared_ptr<std::atomic<bool>>& ended() const { return ended_; }
    // Cancels the running work; the thread installs a fresh flag for the next.
    void cancel_current() const { state_->cancel_current(); }
    // The service thread has not returned yet (also after it was left behind).
    bool running() const { return finished_ && !finished_->load(); }

private:
    ContentService() = default;
    void send(ServiceCommand command) const;

    Sender<ServiceCommand> commands_;
    Receiver<ServiceEvent> events_;
    std::shared_ptr<SharedServiceState> state_;
    std::shared_ptr<std::atomic<bool>> pause_;
    std::shared_ptr<CrawledRoots> crawled_roots_;
    std::shared_ptr<std::atomic<bool>> ended_;
    std::shared_ptr<std::atomic<bool>> finished_; // set by the thread as its last act
    std::optional<std::thread> thread_;
};

} // namespace vorna::content
