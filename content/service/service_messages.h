// What crosses between the program and the content service thread: the
// commands sent to the thread, the events it sends back, the machine state
// it consults, and the options it starts with.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "content/indexer/scan_report.h"

namespace vorna::content {

using RequestId = std::uint64_t;

// Numbers come from one process-wide counter starting at 1, shared by
// re-index requests and the program's own add-folder requests.
RequestId next_request_id();

struct AddRoot {
    std::optional<RequestId> request;
    std::string root;
    bool operator==(const AddRoot&) const = default;
};
struct RemoveRoot {
    std::string root;
    std::vector<std::string> others;
    bool operator==(const RemoveRoot&) const = default;
};
struct Reindex {
    std::string root;
    std::vector<std::string> others;
    RequestId request = 0;
    bool operator==(const Reindex&) const = default;
};
struct SetRoots {
    std::vector<std::string> crawled;
    std::vector<std::string> roots;
    std::uint64_t generation = 0;
    bool operator==(const SetRoots&) const = default;
};
struct SetLive {
    bool on = true;
    bool operator==(const SetLive&) const = default;
};
struct Wake {
    bool operator==(const Wake&) const = default;
};
struct Shutdown {
    bool operator==(const Shutdown&) const = default;
};
struct FolderChanged {
    std::string root;
    std::vector<std::string> changed;
    std::vector<std::string> removed;
    std::vector<std::string> rescan;
    std::uint8_t root_removed = 0;
    bool operator==(const FolderChanged&) const = default;
};
// A new exclusion list (excluded folders, then name patterns, normalised),
// the same list followed by the real places of its folders, and the
// exclusion generation after the sender raised it.
struct SetExclusions {
    std::vector<std::string> normalized;
    std::vector<std::string> resolved;
    std::uint64_t generation = 0;
    bool operator==(const SetExclusions&) const = default;
};

using ServiceCommand = std::variant<AddRoot, RemoveRoot, Reindex, SetRoots, SetLive, Wake, Shutdown, FolderChanged,
                                    SetExclusions>;

struct Idle {
    bool operator==(const Idle&) const = default;
};
struct Working {
    std::string root;
    bool operator==(const Working&) const = default;
};
struct Paused {
    std::uint8_t reason = 0; // 0: the pause flag, 1: the activity probe
    bool operator==(const Paused&) const = default;
};
using ServiceStatus = std::variant<Idle, Working, Paused>;

// The summary of one work run.
using RunSummary = ScanReport;

namespace service_event {
struct Status {
    ServiceStatus status;
    bool operator==(const Status&) const = default;
};
struct Progress {
    std::string root;
    ScanProgress progress;
    bool operator==(const Progress&) const = default;
};
struct RunFinished {
    std::string root;
    RunSummary summary;
    std::vector<RequestId> requests;
    bool root_run = false;
    bool operator==(const RunFinished&) const = default;
};
struct Notice {
    std::string message;
    std::vector<RequestId> requests;
    bool operator==(const Notice&) const = default;
};
} // namespace service_event

using ServiceEvent =
    std::variant<service_event::Status, service_event::Progress, service_event::RunFinished, service_event::Notice>;

inline constexpr std::string_view cannot_watch_prefix = "폴더 변경을 감시할 수 없습니다. (";
inline constexpr std::string_view not_a_root_prefix = "색인 폴더가 아닙니다. (";

// The machine as the service sees it.
class ActivityProbe {
public:
    virtual ~ActivityProbe() = default;
    virtual bool on_battery() const { return false; }
    virtual bool should_pause() const { return false; }
    virtual double readiness() const { return 0.0; }
};

// Re-reads the saved exclusion list (excluded folders, then patterns):
// nothing when the settings file is unchanged since the last read or cannot
// be read, unless forced.
class ExclusionSource {
public:
    virtual ~ExclusionSource() = default;
    virtual std::optional<std::vector<std::string>> current_exclusions(bool force) = 0;
    // The folder list of the newest read, once: none when no read happened
    // since the last call, so that a list edited by hand is followed.
    virtual std::optional<std::vector<std::string>> take_saved_roots() { return std::nullopt; }
};

struct ServiceOptions {
    std::string state_folder; // the program's own data, never indexed
    std::optional<std::string> run_log;
    std::shared_ptr<const ActivityProbe> activity = std::make_shared<ActivityProbe>();
    double readiness_threshold = 0.0;
    std::shared_ptr<ExclusionSource> settings_source;
    bool live = true;
};
// The service's options are also what the index calls its engine settings.
using IndexEngines = ServiceOptions;

} // namespace vorna::content
