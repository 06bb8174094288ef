#include "ui/shell/app_setup.h"

#include "core/store/data_folder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/shortcuts/shortcuts_file.h"
#include "core/text/debug_form.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/instance_log.h"
#include "platform/app_env/panel_commands.h"
#include "platform/desktop/default_file_manager.h"
#include "platform/desktop/share_files.h"
#include "platform/update/relaunch_handoff.h"
#include "kelv/window/window.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/explorer/app_actions.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/launch_requests.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/menus/application_menu.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/about_window.h"
#include "ui/shell/access_question.h"
#include "ui/shell/app_menu.h"
#include "ui/shell/background_tasks.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/shell/ffmpeg_install_slot.h"
#include "ui/shell/file_manager_question.h"
#include "ui/shell/last_window.h"
#include "ui/shell/optional_downloads.h"
#include "ui/shell/windows.h"
#include "ui/update/update_host.h"
#include "ui/update/update_tasks.h"
#include "core/text/os_error_text.h"

namespace vorna::ui {

using namespace std::chrono_literals;

namespace {

constexpr auto stop_deadline = std::chrono::seconds(5);

core::ShortcutProfile shortcut_profile() {
    const std::optional<std::filesystem::path> data = platform::data_folder();
    if (!data) return core::ShortcutProfile::windows;
    return core::load_shortcuts_or_default(core::explorer_folder(*data) / "shortcuts.json").profile;
}

void start_stop_pipeline(kelv::App& app, std::optional<platform::LauncherLifeline> lifeline) {
    auto channel = kelv::unbounded<StopReason>();
    kelv::UnboundedSender<StopReason> sender = std::move(channel.first);
    std::optional<int> fd;
    if (lifeline) fd = lifeline->fd.get();
    platform::instance_log("stop watch launcher=" + core::debug_form(fd));
    platform::start_stop_signals(stop_deadline, [sender](int signal) {
        (void)sender.send(StopReason{StopReason::Tag::Signal, signal});
    });
    if (lifeline) {
        platform::start_lifeline_watcher(std::move(*lifeline), stop_deadline, [sender] {
            (void)sender.send(StopReason{StopReason::Tag::LauncherExited, 0});
        });
    }
    spawn_stop_task(app, std::move(channel.second));
}

// A freshly installed version proves its start once its first window has
// been drawn: the install worker waits for the token and rolls back without it.
void spawn_update_startup_confirmation(kelv::App& app) {
    std::optional<platform::StartupConfirmation> confirmation = platform::take_kept_update_handoff();
    if (!confirmation) return;
    app.foreground_executor()
        .spawn([&app, confirmation = std::move(*confirmation)]() mutable -> kelv::Task<void> {
            // The worker gives up after 45 s; a window not drawn by then is past helping.
            for (int round = 0; round < 2400; ++round) {
                for (const kelv::WindowId id : app.windows()) {
                    if (const kelv::Window* window = app.window(id); window != nullptr && window->frames_drawn() > 0) {
                        (void)platform::confirm_update_startup(std::move(confirmation));
                        co_return;
                    }
                }
                co_await app.foreground_executor().timer(25ms);
            }
        })
        .detach();
}

} // namespace

void register_app_actions(kelv::App& app) {
    app.register_action<actions::AppCommand>();
    app.register_action<actions::Quit>();
    app.register_action<actions::HideOthers>();
    app.register_action<actions::ShowAll>();
    app.register_action<actions::About>();
    app.register_action<actions::Settings>();
    app.register_action<actions::CheckUpdates>();
    app.register_action<actions::RestoreFileManager>();
    app.register_action<actions::Hide>();
}

void open_settings(kelv::App& app) {
    const AboutHost* host = app.try_global<AboutHost>();
    const core::UiLanguage language = host != nullptr ? host->language : core::UiLanguage::Korean;
    app.foreground_executor()
        .spawn([&app, language]() -> kelv::Task<void> {
            auto request = app.background_executor().spawn([] { return platform::open_panel_settings(); });
            std::expected<void, platform::PanelError> sent = co_await request;
            if (sent) co_return;
            std::fprintf(stderr, "설정 창을 열 수 없음: %s\n", sent.error().message().c_str());
            std::string title(core::ui_text(language, core::text::cannot_open_settings));
            std::string message = std::string(core::ui_text(language, core::text::settings_request_not_delivered)) +
                                  "\n" + core::error_text(language, sent.error().error);
            const std::vector<ViewEntry> views = live_views(app);
            if (!views.empty()) {
                if (auto view = views.front().view.upgrade()) {
                    view->update(app,
                                 [&](ExplorerView& v, ExplorerView::Cx& cx) { show_message(v, title, message, cx); });
                    co_return;
                }
            }
            open_message_window(app, std::move(title), std::move(message));
        })
        .detach();
}

namespace {

// The first window and the work that follows it.
void open_first_window(kelv::App& app, const std::shared_ptr<AppRunContext>& context, const ExplorerServices& services) {
    // Stop signals are taken before the window maps: one that comes as it
    // appears runs the stop sequence instead of killing the process.
    start_stop_pipeline(app, std::move(context->lifeline));
    const bool scripted = std::getenv("VORNA_UI_SCRIPT") != nullptr;
    const bool opened = open_root_window(app, context->start_location, services, scripted);
    if (opened && context->initial_request) {
        const std::vector<ViewEntry> views = live_views(app);
        if (!views.empty()) {
            if (auto view = views.front().view.upgrade()) {
                view->update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                    open_launch_request(v, *context->initial_request, cx);
                });
            }
        }
    }

    spawn_launch_request_task(app, std::move(context->launch_requests), services);
    spawn_message_task(app, std::move(context->messages), services);
    spawn_onboarding_poll_task(app);
    spawn_quit_request_task(app, std::move(context->quit_requests));
    // A build the known policy no longer supports shows the update window at once.
    open_update_window_if_required(app);
    open_update_window_after_failed_install(app);
    spawn_periodic_update_task(app);
    spawn_update_startup_confirmation(app);
    spawn_theme_follow_task(app);
    if (context->content_indexing) {
        spawn_content_indexing(app, context->content_indexing, services.data_folder, services.fs);
    }
}

} // namespace

void setup_application(kelv::App& app, std::shared_ptr<AppRunContext> context) {
    // The program's own rule decides what happens when windows close.
    app.on_window_closed([](kelv::App& app, kelv::WindowId closed) { last_window_closed(app, closed); });
    app.on_action<actions::Quit>([](const actions::Quit&, kelv::App& app) {
        (void)platform::send_panel_quit();
        quit_app(app);
    });
    const core::ShortcutProfile profile = shortcut_profile();
    app.set_global(AboutHost{.about = std::nullopt, .language = context->language});
    set_up_optional_downloads(app, context->services.data_folder, context->services.fs);
    if (context->updater) {
        app.set_global(Updates{.updater = context->updater,
                               .quit = [](kelv::App& app) { quit_app(app); },
                               .theme = static_cast<std::uint8_t>(context->theme),
                               .language = context->language});
    }
    app.set_global(FileManagerQuestionPlaces{platform::file_manager_places()});
    note_default_file_manager(platform::default_file_manager_active(app.global<FileManagerQuestionPlaces>().places));
    // The access question's overlay answers through the process's record;
    // the window drawing it carries on with its start-up.
    app.set_global(AccessQuestion{
        .pending = [] { return access_question_pending(); },
        .answer = [](bool later, kelv::WindowId window, kelv::App& app) { answer_access_question_in(app, window, later); },
    });
    app.on_action<actions::About>([](const actions::About&, kelv::App& app) { open_about_window(app); });
    // Without the panel program the request could only fail (its shortcut does nothing then).
    app.on_action<actions::RestoreFileManager>(
        [](const actions::RestoreFileManager&, kelv::App& app) { restore_default_file_manager(app); });
    app.on_action<actions::Settings>([](const actions::Settings&, kelv::App& app) {
        if (settings_panel_installed()) open_settings(app);
    });
    app.on_action<actions::CheckUpdates>([](const actions::CheckUpdates&, kelv::App& app) {
        open_update_window(app, false, core::check_trigger_user);
    });
    app.on_action<actions::Hide>([](const actions::Hide&, kelv::App& app) { app.platform().hide(); });
    app.on_action<actions::HideOthers>([](const actions::HideOthers&, kelv::App& app) { app.platform().hide_other_apps(); });
    app.on_action<actions::ShowAll>([](const actions::ShowAll&, kelv::App& app) { app.platform().unhide_other_apps(); });
    app.set_menus(build_app_menus(context->language, profile));
    // Whether Paste is offered follows what the clipboard offers.
    app.platform().on_clipboard_changed([&app] { redraw_explorer_views(app); });

    // Quitting cancels a running FFmpeg install and waits for it a little;
    // whether the media tools are there is first looked up off this thread.
    register_ffmpeg_quit_hook(app);
    ensure_ffmpeg_availability(app, context->services.data_folder);

    const ExplorerServices services = context->services;
    app.set_global(WindowOpener{[services](kelv::App& app, std::optional<std::string> folder) {
        (void)open_root_window(app, std::move(folder), services, false);
    }});

    // The first window waits for the desktop's look; the main thread does not:
    // the platform reads it on a thread of its own and says when it is known.
    app.platform().when_desktop_look_known([&app, context, services] { open_first_window(app, context, services); });
    // A default-file-manager registration or undo that a crash cut short is
    // finished, off the main thread: the desktop reads the files, we do not.
    app.background_executor().spawn([] { (void)platform::undo_interrupted_file_manager_change(); }).detach();
    // Once a run, off the main thread: a prepared install that no pending
    // record names is dropped, one it names waits for the next start.
    if (context->updater)
        app.background_executor().spawn([updater = context->updater] { updater->settle_prepared_install(); }).detach();
    // Only the first instance gets here: share folders left are of an earlier
    // run. Removing them may take a while, so it runs off the main thread.
    app.background_executor().spawn([] { platform::remove_stale_share_folders(); }).detach();
}

} // namespace vorna::ui
