#include "ui/update/update_tasks.h"

#include "core/update/update_values.h"
#include "kelv/window/window.h"
#include "ui/explorer/update_steps.h"
#include "ui/shell/background_tasks.h"
#include "ui/update/update_host.h"

namespace vorna::ui {

namespace {

// The download with its progress reading; the task owns the reading and drops it once the download ended.
kelv::Task<void> download_update(kelv::App& app, std::shared_ptr<core::Updater> updater, bool install_when_ready) {
    auto [sender, receiver] = kelv::unbounded<std::uint8_t>();
    // The phase is read beside the download: a snapshot may read the disk.
    auto download = app.background_executor().spawn([updater, sender = std::move(sender)]() mutable {
        const std::uint32_t outcome = update_download_step(updater, std::move(sender));
        return std::pair(outcome, updater->snapshot().phase);
    });
    kelv::Task<void> progress = app.foreground_executor().spawn(read_download_progress(app, std::move(receiver)));
    const std::pair<std::uint32_t, core::UpdatePhase> done = co_await download;
    { kelv::Task<void> dropped = std::move(progress); }
    const std::uint32_t outcome = done.first;
    const core::UpdatePhase phase = done.second;
    refresh_update_window(app);
    // The user who closed the window during the download is asked again
    // before the program restarts, never surprised by it.
    const Updates* updates = app.try_global<Updates>();
    const bool window_open = updates != nullptr && updates->window && app.window(updates->window->window) != nullptr;
    const bool ready = phase.kind == core::UpdatePhase::Kind::ReadyToInstall;
    if (outcome == 1) open_update_window(app, true, no_update_check);
    if (ready && install_when_ready) {
        if (window_open) start_update_install(app, std::move(updater));
        else if (outcome != 1) open_update_window(app, true, no_update_check);
    }
}

kelv::Task<void> install_and_quit(kelv::App& app, std::shared_ptr<core::Updater> updater) {
    auto install = app.background_executor().spawn([updater] { return install_update_step(updater); });
    const std::expected<bool, std::string> started = co_await install;
    if (started && *started) {
        kelv::Task<bool> waiting = run_when_idle(app, quit_for_update);
        const bool quit = co_await waiting;
        // The worker gives up waiting for this program and rolls back; what
        // it had is gone, so the update is offered again.
        if (!quit) updater->reoffer_unfinished_install();
    }
    refresh_update_window(app);
}

} // namespace

void check_for_updates(kelv::App& app, std::shared_ptr<core::Updater> updater, std::uint8_t trigger) {
    app.foreground_executor()
        .spawn([&app, updater = std::move(updater), trigger]() mutable -> kelv::Task<void> {
            auto step = app.background_executor().spawn(
                [updater = std::move(updater), trigger]() mutable { return check_updates_step(std::move(updater), trigger); });
            const bool changed = co_await step;
            refresh_update_window(app);
            if (changed) open_update_window_if_required(app);
            redraw_all_windows(app);
        })
        .detach();
    refresh_update_window(app);
}

void refresh_update_policy(kelv::App& app) {
    const Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->updater) return;
    app.foreground_executor()
        .spawn([&app, updater = updates->updater]() mutable -> kelv::Task<void> {
            auto step = app.background_executor().spawn(
                [updater = std::move(updater)]() mutable { return refresh_update_policy_step(std::move(updater)); });
            const bool changed = co_await step;
            if (changed) open_update_window_if_required(app);
            redraw_all_windows(app);
        })
        .detach();
}

void start_update_download(kelv::App& app, std::shared_ptr<core::Updater> updater, bool install_when_ready) {
    app.foreground_executor().spawn(download_update(app, std::move(updater), install_when_ready)).detach();
}

void start_update_install(kelv::App& app, std::shared_ptr<core::Updater> updater) {
    app.foreground_executor().spawn(install_and_quit(app, std::move(updater))).detach();
    refresh_update_window(app);
}

kelv::Task<void> read_download_progress(kelv::App& app, kelv::UnboundedReceiver<std::uint8_t> progress) {
    for (;;) {
        const std::optional<std::uint8_t> report = co_await progress.recv();
        if (!report) co_return;
        // A burst of reports costs one redraw: the window shows the snapshot's percentage anyway.
        while (progress.try_recv()) {
        }
        refresh_update_window(app);
    }
}

kelv::Task<bool> run_when_idle(kelv::App& app, std::function<void(kelv::App&)> f) {
    const kelv::Instant start = app.foreground_executor().now();
    for (;;) {
        if (no_pending_work()) {
            f(app);
            co_return true;
        }
        if (app.foreground_executor().now() - start >= update_idle_wait_limit) co_return false;
        co_await app.foreground_executor().timer(update_idle_poll_interval);
    }
}

kelv::Task<void> periodic_update_task(kelv::App& app) {
    for (;;) {
        const Updates* updates = app.try_global<Updates>();
        if (updates != nullptr && updates->updater) {
            std::shared_ptr<core::Updater> updater = updates->updater;
            auto step = app.background_executor().spawn([updater] { return update_periodic_step(updater); });
            const std::uint32_t word = co_await step;
            const PeriodicAnswer answer = unpack_periodic_answer(word);
            if (answer.gate_changed || answer.required) open_update_window_if_required(app);
            redraw_all_windows(app);
            if (answer.fetch) {
                kelv::Task<void> download = download_update(app, std::move(updater), false);
                co_await download;
            }
        }
        co_await app.foreground_executor().timer(update_check_period);
    }
}

void spawn_periodic_update_task(kelv::App& app) { app.foreground_executor().spawn(periodic_update_task(app)).detach(); }

void spawn_quit_request_task(kelv::App& app, kelv::UnboundedReceiver<bool> requests) {
    app.foreground_executor()
        .spawn([&app, requests = std::move(requests)]() mutable -> kelv::Task<void> {
            for (;;) {
                const std::optional<bool> request = co_await requests.recv();
                if (!request) co_return;
                kelv::Task<bool> waiting = run_when_idle(app, quit_for_update);
                (void)co_await waiting;
            }
        })
        .detach();
}

} // namespace vorna::ui
