// The state the program's handle and the service thread share, and what the
// handle hands to the thread when it starts it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "content/indexer/indexer_context.h"
#include "content/service/channel.h"
#include "content/service/service_messages.h"

namespace vorna::content {

// The indexer the service thread owns: the context every scan reads (its
// `stopped` flag is the service's ended flag) and the configured roots.
struct ContentIndexer {
    IndexerContext context;
    std::vector<std::string> roots;
};

struct ServiceState {
    std::vector<std::string> roots; // configured, normalised
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t generation = 0; // raised by every roots change through the handle
    std::uint64_t exclusion_generation = 0; // raised by every exclusion change
};

// Always used under its mutex.
struct SharedServiceState {
    std::mutex mutex;
    ServiceState state;

    void cancel_current() {
        std::lock_guard lock(mutex);
        state.cancel->store(true);
    }
};

struct CrawledRoots {
    std::shared_mutex lock;
    std::vector<std::string> list;
};

// A new configured root list, as the handle and a settings file edited by
// hand both bring it: the generation is raised, the list and its crawl are
// recorded for the handle's look-ups and the running work is cancelled, all
// under the shared mutex, and `deliver` hands the command on under it too,
// so a stop check that sees the new generation knows the command is on its way.
void publish_roots(SharedServiceState& shared, CrawledRoots& crawled_roots, std::vector<std::string> normalized,
                   std::vector<std::string> crawled, const std::function<void(SetRoots)>& deliver);

// Everything the service thread starts with.
struct ServiceThreadInputs {
    Receiver<ServiceCommand> commands;
    Sender<ServiceCommand> self;
    Sender<ServiceEvent> events;
    std::vector<std::string> roots;
    ContentIndexer indexer;
    ServiceOptions options;
    std::shared_ptr<SharedServiceState> state;
    std::shared_ptr<std::atomic<bool>> pause;
    std::shared_ptr<CrawledRoots> crawled_roots;
    std::vector<std::string> initial_folders;
};

} // namespace vorna::content
