#include "ui/shell/optional_downloads.h"

#include <memory>
#include <mutex>
#include <optional>

#include "core/store/data_folder.h"
#include "platform/model_install/component_availability.h"
#include "platform/model_install/semantic_install.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/shell/ffmpeg_install_slot.h"
#include "ui/shell/semantic_install_follow.h"
#include "ui/shell/windows.h"

namespace vorna::ui {

namespace {

struct OnDisk {
    platform::SemanticModelsState models;
    std::optional<std::uint64_t> ffmpeg_bytes;
    bool ffmpeg_downloadable = false;
};

// The kept answer, and what the installs said when it was read: a change
// of theirs (a file placed, a build installed) reads the disk again.
struct Kept {
    std::mutex mutex;
    std::optional<OnDisk> disk;
    bool reading = false;
    bool read_again = false;
    std::optional<std::pair<std::uint64_t, bool>> semantic_seen; // installs placed, one running
    std::optional<core::FfmpegInstallState::Code> ffmpeg_seen;
};

OnDisk read_disk() {
    return {.models = platform::semantic_models_state(),
            .ffmpeg_bytes = platform::ffmpeg_download_needed(),
            .ffmpeg_downloadable = platform::ffmpeg_download_configured()};
}

void take_disk(const OnDisk& disk, core::PromptInput& input) {
    input.availability = disk.models.code;
    input.model_bytes = disk.models.bytes;
    input.models_downloadable = disk.models.downloadable;
    input.ffmpeg_needed = disk.ffmpeg_bytes.has_value();
    input.ffmpeg_bytes = disk.ffmpeg_bytes.value_or(0);
    input.ffmpeg_downloadable = disk.ffmpeg_downloadable;
}

// Reads the disk on the background executor (once at a time; a request
// meanwhile reads again after it), keeps the answer and redraws the windows.
void read_in_background(kelv::App& app, const std::shared_ptr<Kept>& kept) {
    {
        std::lock_guard lock(kept->mutex);
        if (kept->reading) {
            kept->read_again = true;
            return;
        }
        kept->reading = true;
    }
    app.foreground_executor()
        .spawn([&app, kept]() -> kelv::Task<void> {
            for (;;) {
                // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
                kelv::Task<OnDisk> reading = app.background_executor().spawn([] { return read_disk(); });
                OnDisk disk = co_await reading;
                bool again = false;
                {
                    std::lock_guard lock(kept->mutex);
                    kept->disk = std::move(disk);
                    again = std::exchange(kept->read_again, false);
                    kept->reading = again;
                }
                // A read asked for while drawing can end before its first
                // wait, inside that view's update: the redraw comes after it.
                redraw_explorer_views(app);
                if (!again) co_return;
            }
        })
        .detach();
}

} // namespace

void set_up_optional_downloads(kelv::App& app, std::optional<std::filesystem::path> data_folder,
                               std::shared_ptr<const core::LocalFileSystem> fs) {
    auto kept = std::make_shared<Kept>();
    const auto states = [&app, kept] {
        core::PromptInput input;
        const platform::SemanticInstallStatus semantic = platform::semantic_install_status();
        if (semantic.state) input.semantic_state = platform::semantic_install_display_state(*semantic.state);
        input.ffmpeg_state = ffmpeg_install_status();
        bool stale = false;
        {
            std::lock_guard lock(kept->mutex);
            if (kept->disk) take_disk(*kept->disk, input);
            // Progress alone changes nothing on disk that counts: only the
            // end of an install does.
            const std::pair<std::uint64_t, bool> semantic_now{semantic.finished_installs, semantic.running()};
            const std::optional<core::FfmpegInstallState::Code> ffmpeg_now =
                input.ffmpeg_state ? std::optional(input.ffmpeg_state->code) : std::nullopt;
            stale = !kept->disk || semantic_now != kept->semantic_seen || ffmpeg_now != kept->ffmpeg_seen;
            kept->semantic_seen = semantic_now;
            kept->ffmpeg_seen = ffmpeg_now;
        }
        if (stale) read_in_background(app, kept);
        return input;
    };
    // Read once before any window asks: an unread disk would count as
    // missing everything.
    kept->disk = read_disk();
    const auto current = [states, kept] {
        core::PromptInput input = states();
        take_disk(read_disk(), input);
        return input;
    };
    // What is missing as last read: the buttons that start this were drawn from it.
    const auto start = [&app, kept, data_folder, fs] {
        if (!data_folder) return;
        std::optional<OnDisk> disk;
        {
            std::lock_guard lock(kept->mutex);
            disk = kept->disk;
        }
        if (!disk) return;
        if (disk->models.code >= core::SemanticAvailability::without_image_audio && disk->models.downloadable)
            (void)start_semantic_install_and_follow(app, data_folder, fs);
        if (disk->ffmpeg_bytes && disk->ffmpeg_downloadable) {
            register_ffmpeg_quit_hook(app);
            (void)begin_ffmpeg_install(core::explorer_folder(*data_folder), *disk->ffmpeg_bytes);
        }
        read_in_background(app, kept);
    };
    app.set_global(OptionalDownloads{.states = states, .start = start, .current = current});
}

} // namespace vorna::ui
