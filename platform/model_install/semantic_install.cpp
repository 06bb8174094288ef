#include "platform/model_install/semantic_install.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/thread_name.h"
#include "platform/engine_worker/model_files.h"
#include "platform/media/component_sources.h"
#include "platform/model_install/model_download.h"

namespace vorna::platform {

namespace fs = std::filesystem;

namespace {

using State = SemanticInstallState;

// Room left beside the models once they are in place.
constexpr std::uint64_t space_margin = 512ull * 1024 * 1024;

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

struct InstallRecord {
    std::mutex mutex;
    std::optional<SemanticInstallState> state;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::uint64_t finished_installs = 0;
};

InstallRecord& install_record() {
    static auto* record = new InstallRecord(); // outlives a detached install thread at exit
    return *record;
}

// Without a run of the caller's, the program's model set is read here, off
// the caller's thread: the development override is a file.
void semantic_install_thread(const fs::path& models_root, const std::optional<SemanticInstallRun>& given,
                             const std::shared_ptr<std::atomic<bool>>& cancel) {
    base::set_thread_name("semantic-install");
    // This thread only: the rest of the process keeps its priority.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    const SemanticInstallRun run = given ? *given : default_semantic_install_run();
    SemanticInstallResult result = run_semantic_install(run, models_root, *cancel);
    finish_semantic_install(std::move(result.state), result.installed);
}

bool start_install_thread(const fs::path& models_root, std::optional<SemanticInstallRun> run) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    InstallRecord& record = install_record();
    {
        std::lock_guard lock(record.mutex);
        if (record.state && record.state->running()) return false;
        record.state = State{State::Preparing{}};
        record.cancel = cancel;
    }
    try {
        std::thread(semantic_install_thread, models_root, std::move(run), std::move(cancel)).detach();
    } catch (const std::system_error& error) {
        finish_semantic_install(State{State::PlaceFailed{error.code().message()}}, false);
    }
    return true;
}

} // namespace

bool SemanticInstallState::running() const {
    return std::holds_alternative<Preparing>(value) || std::holds_alternative<Downloading>(value);
}

core::SemanticInstallState semantic_install_display_state(const SemanticInstallState& state) {
    using Kind = core::SemanticInstallState::Kind;
    using Problem = core::InstallProblem;
    const auto failed = [](Problem problem, std::string text = {}) {
        return core::SemanticInstallState{.kind = Kind::Failed, .problem = problem, .text = std::move(text)};
    };
    return std::visit(
        [&](const auto& value) -> core::SemanticInstallState {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, State::Cancelled>) return failed(Problem::Cancelled);
            else if constexpr (std::is_same_v<T, State::ToolFailed>) return failed(Problem::NoTool, value.tool);
            else if constexpr (std::is_same_v<T, State::DownloadFailed>) {
                core::SemanticInstallState shown = failed(Problem::Network, value.reason);
                shown.reason = value.failure;
                return shown;
            }
            else if constexpr (std::is_same_v<T, State::PlaceFailed>) return failed(Problem::Disk, value.reason);
            else if constexpr (std::is_same_v<T, State::Preparing>) return {.kind = Kind::Checking};
            else if constexpr (std::is_same_v<T, State::Downloading>)
                return {.kind = Kind::Running, .done = value.done, .total = value.total};
            else if constexpr (std::is_same_v<T, State::Finished>) return {.kind = Kind::Finished};
            else return {.kind = Kind::NoSpace, .done = value.need, .total = value.free};
        },
        state.value);
}

SemanticInstallRun default_semantic_install_run() { return {.models = active_model_downloads()}; }

bool start_semantic_install(const fs::path& models_root) { return start_install_thread(models_root, std::nullopt); }

bool start_semantic_install(const fs::path& models_root, SemanticInstallRun run) {
    return start_install_thread(models_root, std::move(run));
}

void cancel_semantic_install() {
    InstallRecord& record = install_record();
    std::lock_guard lock(record.mutex);
    if (record.cancel) record.cancel->store(true);
}

SemanticInstallStatus semantic_install_status() {
    InstallRecord& record = install_record();
    std::lock_guard lock(record.mutex);
    return {.state = record.state, .finished_installs = record.finished_installs};
}

void set_semantic_install_state(SemanticInstallState state) {
    InstallRecord& record = install_record();
    std::lock_guard lock(record.mutex);
    record.state = std::move(state);
}

void finish_semantic_install(SemanticInstallState state, bool installed) {
    InstallRecord& record = install_record();
    std::lock_guard lock(record.mutex);
    record.state = std::move(state);
    if (installed) ++record.finished_installs;
    record.cancel.reset();
}

SemanticInstallResult run_semantic_install(const SemanticInstallRun& run, const fs::path& models_root,
                                           const std::atomic<bool>& cancel) {
    const fs::path folder = model_folder(models_root);
    // A full check: a damaged file counts as missing.
    std::vector<const core::ModelDownload*> missing;
    for (const core::ModelDownload& model : run.models) {
        if (!model_file_verified(folder, model.file)) missing.push_back(&model);
    }
    if (missing.empty()) return {.state = State{State::Finished{}}, .installed = false};
    if (cancel.load()) return {.state = State{State::Cancelled{}}, .installed = false};

    std::uint64_t need = 0;
    std::uint64_t present = 0;
    for (const core::ModelDownload* model : missing) {
        need = saturating_sum(need, model->file.size);
        present = saturating_sum(present, partial_download_size(folder, model->file));
    }
    const std::uint64_t required = saturating_sum(need > present ? need - present : 0, space_margin);
    // A root the system cannot be handed, or a volume that does not answer,
    // leaves the check to the downloads themselves.
    const std::string root = models_root.string();
    if (root.find('\0') == std::string::npos && run.free_space) {
        if (const auto volume = run.free_space(root); volume && volume->available_bytes < required)
            return {.state = State{State::NotEnoughSpace{.need = required, .free = volume->available_bytes}},
                    .installed = false};
    }

    set_semantic_install_state(State{State::Downloading{.done = 0, .total = need}});
    std::uint64_t done_before = 0;
    bool installed = false;
    for (const core::ModelDownload* model : missing) {
        auto placed = download_model_file(
            {.sources = model->sources,
             .folder = folder,
             .file = model->file,
             .cancel = &cancel,
             .progress =
                 [&](std::uint64_t bytes, std::uint64_t) {
                     const std::uint64_t done = std::min(saturating_sum(done_before, bytes), need);
                     set_semantic_install_state(State{State::Downloading{.done = done, .total = need}});
                 },
             .curl = run.curl});
        if (!placed) {
            const DownloadError& error = placed.error();
            switch (error.kind) {
            case DownloadError::Kind::Cancelled: return {.state = State{State::Cancelled{}}, .installed = installed};
            case DownloadError::Kind::ToolFailed:
                return {.state = State{State::ToolFailed{.tool = "curl"}}, .installed = installed};
            case DownloadError::Kind::Message:
                return {.state = State{State::DownloadFailed{.reason = error.message, .failure = error.reason}}, .installed = installed};
            }
        }
        done_before = saturating_sum(done_before, model->file.size);
        installed = true;
    }
    return {.state = State{State::Finished{}}, .installed = true};
}

} // namespace vorna::platform
