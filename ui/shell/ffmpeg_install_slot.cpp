#include "ui/shell/ffmpeg_install_slot.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_name.h"
#include "core/store/data_folder.h"
#include "core/text/text_ids.h"
#include "core/update/component_messages.h"
#include "core/update/ffmpeg_manifest.h"
#include "kelv/app/app.h"
#include "platform/engines/media_engines.h"
#include "platform/media/component_sources.h"
#include "platform/media/ffmpeg_install.h"

namespace vorna::ui {

namespace {

using Code = core::FfmpegInstallState::Code;

struct InstallSlot {
    std::mutex mutex;
    std::shared_ptr<FfmpegInstallStatus> status;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::thread thread;
};

InstallSlot& install_slot() {
    static InstallSlot* slot = new InstallSlot(); // outlives a detached thread at exit
    return *slot;
}

// Set once the development override of the components (VORNA_DEV_COMPONENTS)
// has been read; the lookups read it on the background executor, first at
// set-up, so the window's thread never opens that file.
std::atomic<bool> dev_components_read{false};

struct FfmpegAvailabilityHost {
    kelv::Entity<FfmpegAvailability> answer;
    FfmpegLookup lookup = [](const std::filesystem::path& base) { return platform::find_ffmpeg_tools(base); };
    bool looking = false;
    std::optional<std::filesystem::path> again; // the base of a refresh asked for while one ran
};

FfmpegAvailabilityHost& availability_host(kelv::App& app) {
    if (!app.has_global<FfmpegAvailabilityHost>())
        app.set_global(FfmpegAvailabilityHost{.answer = app.new_entity_value(FfmpegAvailability{})});
    return app.global<FfmpegAvailabilityHost>();
}

void look_up_ffmpeg(kelv::App& app, std::filesystem::path base) {
    FfmpegAvailabilityHost& host = availability_host(app);
    host.looking = true;
    app.foreground_executor()
        .spawn([&app, base = std::move(base), lookup = host.lookup]() -> kelv::Task<void> {
            // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
            auto looking = app.background_executor().spawn([base, lookup] {
                (void)platform::dev_components();
                dev_components_read.store(true, std::memory_order_release);
                return lookup(base);
            });
            std::optional<platform::FfmpegPaths> found = co_await looking;
            FfmpegAvailabilityHost& host = availability_host(app);
            host.looking = false;
            host.answer.update(app, [&](FfmpegAvailability& answer, kelv::Context<FfmpegAvailability>& cx) {
                const bool changed = !answer.answered || answer.tools != found;
                answer.answered = true;
                answer.tools = std::move(found);
                if (changed) cx.notify();
            });
            FfmpegAvailabilityHost& after = availability_host(app);
            if (std::optional<std::filesystem::path> next = std::exchange(after.again, std::nullopt); next && !after.looking)
                look_up_ffmpeg(app, std::move(*next));
        })
        .detach();
}

std::once_flag quit_hook_once;

void ffmpeg_install_thread(const std::filesystem::path& install_base, std::shared_ptr<FfmpegInstallStatus> status,
                           std::shared_ptr<std::atomic<bool>> cancel) {
    base::set_thread_name("ffmpeg-get");
    const platform::FfmpegInstallResult result = platform::install_ffmpeg(
        install_base, *cancel, [&](const core::FfmpegInstallState& step) { FfmpegInstallStatus::set(*status, step); });
    FfmpegInstallStatus::set(*status, result ? core::FfmpegInstallState{.code = Code::installed} : result.error());
}

} // namespace

void FfmpegInstallStatus::set(FfmpegInstallStatus& status, core::FfmpegInstallState next) {
    std::lock_guard lock(status.mutex_);
    status.value_ = std::move(next);
}

core::FfmpegInstallState FfmpegInstallStatus::get() const {
    std::lock_guard lock(mutex_);
    return value_;
}

std::optional<core::FfmpegInstallState> ffmpeg_install_status() {
    std::shared_ptr<FfmpegInstallStatus> status;
    {
        InstallSlot& slot = install_slot();
        std::lock_guard lock(slot.mutex);
        status = slot.status;
    }
    if (!status) return std::nullopt;
    return status->get();
}

void cancel_ffmpeg_install() {
    InstallSlot& slot = install_slot();
    std::lock_guard lock(slot.mutex);
    if (slot.cancel) slot.cancel->store(true);
}

FfmpegInstallStart begin_ffmpeg_install(const std::filesystem::path& install_base, std::uint64_t total) {
    InstallSlot& slot = install_slot();
    std::lock_guard lock(slot.mutex);
    if (slot.status && slot.status->get().in_progress()) return FfmpegInstallStart::already_running;
    auto status = std::make_shared<FfmpegInstallStatus>(
        core::FfmpegInstallState{.code = Code::downloading, .done = 0, .total = total});
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;
    try {
        thread = std::thread(ffmpeg_install_thread, install_base, status, cancel);
    } catch (const std::system_error&) {
        return FfmpegInstallStart::thread_failed;
    }
    // The thread of an earlier install has ended or gives up on its own; it
    // is not waited for here.
    if (slot.thread.joinable()) slot.thread.detach();
    slot.status = std::move(status);
    slot.cancel = std::move(cancel);
    slot.thread = std::move(thread);
    return FfmpegInstallStart::started;
}

std::optional<FfmpegCardStatus> ffmpeg_status_message(std::uint8_t mode, bool available, core::UiLanguage language) {
    const std::optional<core::FfmpegInstallState> state = ffmpeg_install_status();
    const core::FfmpegManifest* manifest = known_ffmpeg_manifest();
    auto line = core::ffmpeg_install_message(mode, available, state, manifest);
    if (!line) return std::nullopt;
    // A build that cannot fetch FFmpeg offers no download and shows no size
    // (it knows none): the card says that FFmpeg is needed and why there is
    // no button.
    if (line->second == ffmpeg_action_get && !known_ffmpeg_download_configured()) {
        const core::TextId text =
            mode == ffmpeg_card_settings ? core::text::ffmpeg_no_download_source : core::text::ffmpeg_play_no_download_source;
        return FfmpegCardStatus{.text = core::LocalizedMessage(text).render(language), .action = ffmpeg_action_none};
    }
    return FfmpegCardStatus{.text = line->first.render(language), .action = line->second};
}

const core::FfmpegManifest* known_ffmpeg_manifest() {
    const std::string_view key = core::ffmpeg_platform_key();
    if (dev_components_read.load(std::memory_order_acquire)) return platform::active_ffmpeg_manifest(key);
    return core::ffmpeg_manifest(key);
}

bool known_ffmpeg_download_configured() {
    const std::string_view key = core::ffmpeg_platform_key();
    if (dev_components_read.load(std::memory_order_acquire)) return platform::ffmpeg_downloadable(key);
    return platform::pinned_ffmpeg_downloadable(key);
}

kelv::Entity<FfmpegAvailability> ffmpeg_availability(kelv::App& app) { return availability_host(app).answer; }

std::optional<platform::FfmpegPaths> known_ffmpeg_tools(kelv::App& app) {
    return availability_host(app).answer.read(app).tools;
}

bool ffmpeg_known_available(kelv::App& app) { return known_ffmpeg_tools(app).has_value(); }

void refresh_ffmpeg_availability(kelv::App& app, const std::optional<std::filesystem::path>& data_folder) {
    if (!data_folder) return;
    FfmpegAvailabilityHost& host = availability_host(app);
    if (host.looking) {
        host.again = core::explorer_folder(*data_folder);
        return;
    }
    look_up_ffmpeg(app, core::explorer_folder(*data_folder));
}

void ensure_ffmpeg_availability(kelv::App& app, const std::optional<std::filesystem::path>& data_folder) {
    FfmpegAvailabilityHost& host = availability_host(app);
    if (host.looking || host.answer.read(app).answered) return;
    refresh_ffmpeg_availability(app, data_folder);
}

void set_ffmpeg_lookup(kelv::App& app, FfmpegLookup lookup) { availability_host(app).lookup = std::move(lookup); }

void register_ffmpeg_quit_hook(kelv::App& app) {
    std::call_once(quit_hook_once, [&app] { app.platform().on_quit([] { finish_ffmpeg_install_at_quit(); }); });
}

void finish_ffmpeg_install_at_quit() {
    std::thread thread;
    {
        InstallSlot& slot = install_slot();
        std::lock_guard lock(slot.mutex);
        if (slot.cancel) slot.cancel->store(true);
        thread = std::move(slot.thread);
    }
    if (!thread.joinable()) return;
    std::shared_ptr<FfmpegInstallStatus> status;
    {
        InstallSlot& slot = install_slot();
        std::lock_guard lock(slot.mutex);
        status = slot.status;
    }
    // The install polls its cancel flag; a thread that does not end within
    // about 2 s (a stuck child, say) is left to the process's exit.
    const auto began = std::chrono::steady_clock::now();
    while (status && status->get().in_progress()) {
        if (std::chrono::steady_clock::now() - began > std::chrono::seconds(2)) {
            thread.detach();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    thread.join();
}

} // namespace vorna::ui
