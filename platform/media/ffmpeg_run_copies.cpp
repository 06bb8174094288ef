#include "platform/media/ffmpeg_run_copies.h"

#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "base/utf8.h"
#include "core/naming/unicode.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/tool_folders.h"
#include "platform/media/component_sources.h"
#include "platform/media/exact_copy.h"

namespace vorna::platform {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A run outlives the caller's manifest, so it keeps its own copy.
struct RunFile {
    std::string name;
    std::string sha256;
    std::uint64_t size = 0;
    bool executable = false;
};

struct Running {
    std::uint64_t id = 0;
    Clock::time_point started;
};
struct Ready {
    fs::path folder;
};
struct Failed {
    FfmpegFileSnapshot snapshot;
};
using RunState = std::variant<Running, Ready, Failed>;

// A run that has gone on this long counts as hung and makes way for another.
constexpr auto hung_after = std::chrono::seconds(600);

int change_mode_retrying(int fd, mode_t mode) {
    int result = 0;
    do {
        result = ::fchmod(fd, mode);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool lstat_regular(const fs::path& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

struct FfmpegRunCopies::State {
    FfmpegRunSeams seams;
    std::atomic<bool> shutdown{false};
    std::mutex cache_mutex;
    std::map<fs::path, RunState> cache; // compared component by component
    std::atomic<std::uint64_t> run_counter{0};
    std::mutex list_mutex; // taken before cache_mutex
    std::vector<std::pair<fs::path, OwnedFolder>> copies;

    Clock::time_point now() const { return seams.now ? seams.now() : Clock::now(); }

    // The entry as callers see it; a run started too long ago is absent.
    const RunState* view(const fs::path& install) const {
        auto found = cache.find(install);
        if (found == cache.end()) return nullptr;
        if (const auto* running = std::get_if<Running>(&found->second)) {
            if (now() - running->started >= hung_after) return nullptr;
        }
        return &found->second;
    }
};

namespace {

void ffmpeg_run_thread(std::shared_ptr<FfmpegRunCopies::State> state, fs::path install, std::vector<RunFile> files,
                       std::uint64_t id) {
    std::vector<core::FfmpegManifestFile> listed;
    for (const RunFile& file : files) listed.push_back({.name = file.name, .size = file.size});
    const FfmpegFileSnapshot before = snapshot_ffmpeg_files(install, listed);

    std::optional<OwnedFolder> run_folder;
    bool ok = false;
    if (auto work = ToolWorkFolder::open()) {
        if (auto made = work->create_subfolder(unique_name("run"))) run_folder.emplace(std::move(*made));
    }
    if (run_folder) {
        ok = true;
        for (const RunFile& file : files) {
            auto copy = run_folder->create_file(file.name);
            if (!copy || !copy_exact((install / file.name).string(), copy->get(), file.size) ||
                change_mode_retrying(copy->get(), file.executable ? 0500 : 0400) != 0) {
                ok = false;
                break;
            }
        }
        if (ok && state->seams.after_copy) state->seams.after_copy(id);
        for (std::size_t i = 0; ok && i < files.size(); ++i) {
            const auto digest = hash_file_sha256((fs::path(run_folder->path()) / files[i].name).string());
            ok = digest && digest->size == files[i].size && digest->sha256_hex == files[i].sha256;
        }
        if (ok && change_mode_retrying(run_folder->fd(), 0500) != 0) ok = false;
        if (!ok) {
            OwnedFolder::remove(std::move(*run_folder));
            run_folder.reset();
        }
    }

    std::unique_lock list(state->list_mutex);
    bool recorded = false;
    if (!state->shutdown) {
        std::lock_guard cache(state->cache_mutex);
        auto found = state->cache.find(install);
        if (found != state->cache.end()) {
            const auto* running = std::get_if<Running>(&found->second);
            if (running && running->id == id) {
                found->second = ok ? RunState(Ready{run_folder->path()}) : RunState(Failed{before});
                recorded = true;
            }
        }
    }
    if (ok && recorded) {
        state->copies.emplace_back(install, std::move(*run_folder));
        run_folder.reset();
    }
    list.unlock();
    // A late, dropped or after-shutdown run leaves nothing behind.
    if (run_folder) OwnedFolder::remove(std::move(*run_folder));
    if (state->seams.finished) state->seams.finished(id);
}

} // namespace

FfmpegFileSnapshot snapshot_ffmpeg_files(const fs::path& folder, std::span<const core::FfmpegManifestFile> files) {
    FfmpegFileSnapshot snapshot;
    for (const auto& file : files) {
        struct stat st{};
        if (!lstat_regular(folder / file.name, st)) {
            snapshot.emplace_back();
            continue;
        }
        FfmpegFileState state{.size = static_cast<std::uint64_t>(st.st_size)};
        if (st.st_mtim.tv_nsec >= 0 && st.st_mtim.tv_nsec < 1'000'000'000)
            state.modified.emplace(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
        snapshot.emplace_back(state);
    }
    return snapshot;
}

bool ffmpeg_folder_matches_manifest(const fs::path& folder, std::span<const core::FfmpegManifestFile> files) {
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::vector<std::string> expected;
    for (const auto& file : files) expected.push_back(core::lower_case(file.name));
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = core::lower_case(base::utf8_lossy(it->path().filename().native()));
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) return false;
        ++count;
    }
    if (error || count != files.size()) return false;
    for (const auto& file : files) {
        if (!lstat_regular(folder / file.name, st) || static_cast<std::uint64_t>(st.st_size) != file.size)
            return false;
    }
    return true;
}

bool ffmpeg_folder_verified(const fs::path& folder, std::span<const core::FfmpegManifestFile> files) {
    if (!ffmpeg_folder_matches_manifest(folder, files)) return false;
    for (const auto& file : files) {
        const auto digest = hash_file_sha256((folder / file.name).string());
        if (!digest || digest->size != file.size || digest->sha256_hex != file.sha256) return false;
    }
    return true;
}

FfmpegRunCopies::FfmpegRunCopies(FfmpegRunSeams seams) : state_(std::make_shared<State>()) {
    state_->seams = std::move(seams);
}

std::optional<fs::path> FfmpegRunCopies::check_installed(const fs::path& install,
                                                         const core::FfmpegManifest& manifest) {
    State& state = *state_;
    if (state.shutdown) return std::nullopt;
    std::optional<FfmpegFileSnapshot> failed_before;
    {
        std::lock_guard cache(state.cache_mutex);
        if (const RunState* seen = state.view(install)) {
            if (const auto* ready = std::get_if<Ready>(seen)) return ready->folder;
            if (std::holds_alternative<Running>(*seen)) return std::nullopt;
            failed_before = std::get<Failed>(*seen).snapshot;
        }
    }
    // The same unchanged files failed before: no new run.
    if (failed_before && *failed_before == snapshot_ffmpeg_files(install, manifest.files)) return std::nullopt;
    if (!ffmpeg_folder_matches_manifest(install, manifest.files)) return std::nullopt;

    const std::uint64_t id = state.run_counter.fetch_add(1);
    {
        std::lock_guard cache(state.cache_mutex);
        if (const RunState* seen = state.view(install);
            seen && (std::holds_alternative<Ready>(*seen) || std::holds_alternative<Running>(*seen)))
            return std::nullopt;
        state.cache.insert_or_assign(install, Running{.id = id, .started = state.now()});
    }
    std::vector<RunFile> files;
    for (const auto& file : manifest.files)
        files.push_back({std::string(file.name), std::string(file.sha256), file.size, file.executable});
    try {
        std::thread([state = state_, install, files = std::move(files), id]() mutable {
            ::pthread_setname_np(::pthread_self(), "ffmpeg-run");
            ffmpeg_run_thread(std::move(state), std::move(install), std::move(files), id);
        }).detach();
    } catch (const std::system_error&) {
        forget_started_run(install, id);
    }
    return std::nullopt;
}

void FfmpegRunCopies::forget_failed_run(const fs::path& install) {
    std::lock_guard cache(state_->cache_mutex);
    auto found = state_->cache.find(install);
    if (found != state_->cache.end() && std::holds_alternative<Failed>(found->second)) state_->cache.erase(found);
}

void FfmpegRunCopies::forget_started_run(const fs::path& install, std::uint64_t run_id) {
    std::lock_guard cache(state_->cache_mutex);
    auto found = state_->cache.find(install);
    if (found == state_->cache.end()) return;
    if (const auto* running = std::get_if<Running>(&found->second); running && running->id == run_id)
        state_->cache.erase(found);
}

void FfmpegRunCopies::remove_all() {
    std::vector<std::pair<fs::path, OwnedFolder>> copies;
    {
        std::lock_guard list(state_->list_mutex);
        state_->shutdown = true;
        copies.swap(state_->copies);
    }
    for (auto& [install, folder] : copies) OwnedFolder::remove(std::move(folder));
}

FfmpegRunCopies& ffmpeg_run_copies() {
    // Never destroyed: detached runs may still reach it while the process ends.
    static auto* copies = new FfmpegRunCopies();
    return *copies;
}

std::optional<fs::path> find_installed_ffmpeg(const fs::path& base) {
    const fs::path install = tool_install_dir(base, ffmpeg_tool_name, ffmpeg_build_version);
    const core::FfmpegManifest* manifest = active_ffmpeg_manifest(core::ffmpeg_platform_key());
    if (manifest == nullptr) return install;
    return check_installed_ffmpeg(install, *manifest);
}

std::optional<fs::path> check_installed_ffmpeg(const fs::path& install, const core::FfmpegManifest& manifest) {
    return ffmpeg_run_copies().check_installed(install, manifest);
}

void remove_ffmpeg_run_copies() { ffmpeg_run_copies().remove_all(); }

} // namespace vorna::platform
