// The process's one FFmpeg install: its shared status, its cancel flag and
// its thread, kept in one slot that every window reads; the card line that
// status gives; the quit hook that stops the install when the program ends;
// and the app's one answer to whether the media tools can be used, looked up
// off the window's thread and read by the player, the cards and the sheet.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/text/ui_language.h"
#include "core/update/component_states.h"
#include "core/update/ffmpeg_manifest.h"
#include "kelv/app/app.h"
#include "platform/engines/media_engines.h"

namespace vorna::ui {

// The status one install thread writes and the windows read copies of.
class FfmpegInstallStatus {
public:
    explicit FfmpegInstallStatus(core::FfmpegInstallState first) : value_(std::move(first)) {}
    static void set(FfmpegInstallStatus& status, core::FfmpegInstallState next);
    core::FfmpegInstallState get() const;

private:
    mutable std::mutex mutex_;
    core::FfmpegInstallState value_;
};

// A copy of the current install's status; none before the first install of
// the process.
std::optional<core::FfmpegInstallState> ffmpeg_install_status();
// Raises the current install's cancel flag; nothing without one.
void cancel_ffmpeg_install();

enum class FfmpegInstallStart : std::uint8_t { started, already_running, thread_failed };
// Starts the install thread below `install_base` unless an install runs; a
// start replaces the slot's status, flag and thread (the old thread goes on
// detached). `total` is the expected archive size, 0 when unknown.
FfmpegInstallStart begin_ffmpeg_install(const std::filesystem::path& install_base, std::uint64_t total);

// Card modes: the settings sheet always shows its card, a pane offers it
// while FFmpeg is missing, or stays quiet unless an install runs or failed.
inline constexpr std::uint8_t ffmpeg_card_quiet = 0;
inline constexpr std::uint8_t ffmpeg_card_offer = 1;
inline constexpr std::uint8_t ffmpeg_card_settings = 2;

inline constexpr std::uint8_t ffmpeg_action_get = 0;
inline constexpr std::uint8_t ffmpeg_action_cancel = 1;
inline constexpr std::uint8_t ffmpeg_action_retry = 2;
inline constexpr std::uint8_t ffmpeg_action_none = 255;

struct FfmpegCardStatus {
    std::string text;
    std::uint8_t action = ffmpeg_action_none;
    bool operator==(const FfmpegCardStatus&) const = default;
};

// The card for the current status; none: no card. It never reads a file.
std::optional<FfmpegCardStatus> ffmpeg_status_message(std::uint8_t mode, bool available, core::UiLanguage language);
// The FFmpeg build this platform would install: the development override's
// once a lookup (below) has read it, the pinned one before; null: none.
const core::FfmpegManifest* known_ffmpeg_manifest();
// That build can be fetched: a download address and a pinned archive (the
// override's, once read, else the build's own).
bool known_ffmpeg_download_configured();

// The tools the last lookup found. Windows that drew from it redraw when it
// changes; explorer views watch it to reopen their player and hand the tools
// to the index.
struct FfmpegAvailability {
    std::optional<platform::FfmpegPaths> tools;
    bool answered = false; // a lookup has come back
};
using FfmpegLookup = std::function<std::optional<platform::FfmpegPaths>(const std::filesystem::path& base)>;

// Main thread. The app's answer, made unanswered on first use.
kelv::Entity<FfmpegAvailability> ffmpeg_availability(kelv::App& app);
// The kept answer; these never look at the disk.
std::optional<platform::FfmpegPaths> known_ffmpeg_tools(kelv::App& app);
bool ffmpeg_known_available(kelv::App& app);
// Looks both tools up below the data folder's "explorer" folder on the
// background executor and keeps what it finds, notifying when that changed.
// The first one also reads the development override of the components.
// A call while a lookup runs has it look once more when it ends. Nothing
// without a data folder.
void refresh_ffmpeg_availability(kelv::App& app, const std::optional<std::filesystem::path>& data_folder);
// The first lookup of the app, unless one was made or is under way.
void ensure_ffmpeg_availability(kelv::App& app, const std::optional<std::filesystem::path>& data_folder);
// What the lookups run: `platform::find_ffmpeg_tools` unless a test puts in its own.
void set_ffmpeg_lookup(kelv::App& app, FfmpegLookup lookup);

// Registers the quit hook once per process: it cancels the install and
// waits up to about 2 s for its thread.
void register_ffmpeg_quit_hook(kelv::App& app);
// The hook's body.
void finish_ffmpeg_install_at_quit();

} // namespace vorna::ui
