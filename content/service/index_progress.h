// How far the content index has come, as one value for a window: what the
// service is doing now, or why nothing is being indexed. A failed start
// sets it directly; after that the service's events move it on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "content/service/service_messages.h"
#include "core/text/ui_language.h"

namespace vorna::content {

namespace index_progress {
struct None {
    bool operator==(const None&) const = default;
};
struct Finding {
    bool operator==(const Finding&) const = default;
};
struct Updating {
    std::uint64_t read = 0; // files newly taken in
    bool operator==(const Updating&) const = default;
};
struct Indexing {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const Indexing&) const = default;
};
struct Indexed {
    std::uint64_t files = 0;
    bool operator==(const Indexed&) const = default;
};
struct Paused {
    bool operator==(const Paused&) const = default;
};
// Starting the service or indexing failed; the message says why.
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};
struct NoFolders {
    bool operator==(const NoFolders&) const = default;
};
} // namespace index_progress

using IndexProgress =
    std::variant<index_progress::None, index_progress::Finding, index_progress::Updating, index_progress::Indexing,
                 index_progress::Indexed, index_progress::Paused, index_progress::Failed, index_progress::NoFolders>;

// The progress after one event of the service.
IndexProgress next_index_progress(IndexProgress current, const ServiceEvent& event);

// The line the status bar and the search header show; none for None. A
// failure's reason is not part of it.
std::optional<std::string> index_status_line(const IndexProgress& progress, core::UiLanguage language);

} // namespace vorna::content
