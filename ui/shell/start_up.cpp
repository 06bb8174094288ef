#include "ui/shell/start_up.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <variant>

#include "base/utf8.h"
#include "core/fs/local_file_system.h"
#include "core/naming/natural_order.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/text/text_system.h"
#include "linux/platform/platform.h"
#include "platform/app_env/clipboard_holder.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/instance_log.h"
#include "platform/app_env/private_folders.h"
#include "platform/app_env/shared_stores.h"
#include "platform/app_env/single_instance.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/desktop/desktop_services.h"
#include "platform/desktop/file_clipboard.h"
#include "platform/desktop/share_files.h"
#include "platform/legacy/legacy_import.h"
#include "platform/legacy/previous_install_step.h"
#include "platform/media/curl_download.h"
#include "platform/media/ffmpeg_run_copies.h"
#include "platform/model_install/semantic_install.h"
#include "platform/mounts/remote_mounts.h"
#include "platform/trash/trash_browser.h"
#include "platform/trash/trash_mover.h"
#include "platform/update/relaunch_handoff.h"
#include "platform/update/updater.h"
#include "ui/script/isolation.h"
#include "ui/shell/app_setup.h"
#include "ui/shell/instance_requests.h"
#include "ui/shell/launch.h"
#include "uikit/icons.h"
#include "platform/core_os/path_calls.h"

namespace vorna::ui {

namespace {

// The file system every explorer window works on.
std::shared_ptr<const core::LocalFileSystem> disk_file_system() {
    struct Disk {
        platform::LinuxCoreOs os;
        core::DiskFileSystem fs{os};
    };
    auto disk = std::make_shared<Disk>();
    return std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
}

// An argument that reads as an option and names nothing on disk is no place
// to open: the usage goes to standard error, and no window opens.
bool refused_option(int argc, const char* const* argv) {
    if (argc < 2) return false;
    const std::string first = argv[1];
    if (!first.starts_with('-') || path_is_folder(first).has_value()) return false;
    const core::UiLanguage language = run_language();
    const std::string option = base::utf8_lossy(first);
    const std::string unknown =
        core::fill_placeholders(core::ui_text(language, core::text::unknown_command_line_option), {{"name", option}});
    std::fprintf(stderr, "%s\n%s\n", unknown.c_str(), std::string(core::ui_text(language, core::text::command_line_usage)).c_str());
    return true;
}

void prepare_data_folders() {
    platform::install_data_folder_guard();
    if (auto data = platform::data_folder()) (void)platform::secure_data_subfolder(*data / "thumbs");
}

void check_isolation_of_scripted_run(const std::optional<StartTarget>& target) {
    const char* script = std::getenv("VORNA_UI_SCRIPT");
    if (script == nullptr || !base::is_valid_utf8(script)) return;
    if (!ui_script_requires_isolation(script)) return;
    std::optional<std::string> folder;
    if (target) folder = target->folder;
    if (auto checked = check_script_isolation(folder); !checked) refuse_scripted_run(checked.error());
}

// The process-wide tag store; without one (no data folder and no private
// temporary folder either) listings show no tags.
std::shared_ptr<core::TagSource> shared_tag_store() {
    auto store = platform::load_tag_store();
    if (!store) return nullptr;
    return std::make_shared<core::TagStore>(std::move(*store));
}

// Items open in the desktop's default application. The opener is started
// and watched from a thread of its own, so a window waits for no child
// process and still hears of an opener that could not open the item.
OpenItem desktop_open_item() {
    return [desktop = platform::DesktopServices::create()](const std::string& path,
                                                           OpenFailed failed) -> std::expected<void, base::OsError> {
        return desktop->open_with_default(path, std::move(failed));
    };
}

OpenItemAtPage desktop_open_at_page() {
    return [desktop = platform::DesktopServices::create()](const std::string& path,
                                                           std::uint32_t page) -> std::expected<void, base::OsError> {
        return desktop->open_at_page(path, static_cast<std::int32_t>(std::min<std::uint32_t>(page, INT32_MAX)));
    };
}

// How long a mount made or removed elsewhere may go unseen by the windows'
// remote-place test.
constexpr auto remote_mounts_refresh_period = std::chrono::seconds(5);

// The windows ask about remote places on their own thread at every save, so
// they ask a copy of the table's remote mounts, which is read again here on
// a background thread.
void spawn_remote_mounts_refresh(kelv::App& app, std::shared_ptr<platform::RemoteMounts> mounts) {
    app.foreground_executor()
        .spawn([&app, mounts]() -> kelv::Task<void> {
            for (;;) {
                kelv::Task<void> wait = app.foreground_executor().timer(remote_mounts_refresh_period);
                co_await wait;
                kelv::Task<void> read = app.background_executor().spawn([mounts] { mounts->refresh(); });
                co_await read;
            }
        })
        .detach();
}

// The type styles of a window's first frame (its bars, the Info panel, the
// status bar and the start-up sheets), prepared while the display is
// connected and the window made; each takes the text system milliseconds
// to find and open its fonts the first time it is used.
std::vector<kelv::FontSpec> first_frame_fonts() {
    using W = kelv::FontWeight;
    const std::pair<float, W> styles[] = {{12.5f, W::medium}, {13, W::semibold}, {13, W::normal},
                                          {11, W::semibold},  {16, W::normal},   {15, W::semibold},
                                          {11.5f, W::normal}, {13, W::medium},   {12, W::normal}};
    std::vector<kelv::FontSpec> fonts;
    for (const auto& [size, weight] : styles)
        fonts.push_back({.size = size, .weight = weight});
    return fonts;
}

// Text in the window's language: its script's fonts are opened too.
std::string font_sample(core::UiLanguage language) {
    switch (language) {
    case core::UiLanguage::Korean:
        return "Ag \uAC00";
    case core::UiLanguage::Japanese:
        return "Ag \u3042";
    default:
        return "Ag";
    }
}

} // namespace

void ignore_broken_pipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int run_explorer(int argc, const char* const* argv) {
    if (refused_option(argc, argv)) return 2;
    ignore_broken_pipes();
    std::optional<platform::LauncherLifeline> lifeline = platform::read_launcher_lifeline();

    check_isolation_of_scripted_run(resolve_start_target(launch_request_from_args(argc, argv)));

    prepare_data_folders();

    const std::optional<LaunchRequest> request = launch_request_from_args(argc, argv);
    const std::optional<StartTarget> target = resolve_start_target(request);
    std::string message;
    if (request) {
        if (std::optional<LaunchRequest> absolute = request->into_absolute()) message = absolute->to_message();
    }

    // A freshly installed version waits here for the old one to be gone.
    platform::keep_update_handoff(platform::take_update_handoff());

    const std::optional<std::filesystem::path> data = platform::data_folder();
    auto message_channel = kelv::unbounded<std::optional<std::string>>();
    auto quit_channel = kelv::unbounded<bool>();
    platform::SingleInstanceOutcome instance = platform::acquire_single_instance(
        platform::single_instance_dir(), platform::InstanceRole::explorer, data, message);
    std::unique_ptr<platform::SingleInstanceListener> listener;
    std::filesystem::path socket_path;
    base::UniqueFd instance_lock;
    if (const auto* forwarded = std::get_if<platform::Forwarded>(&instance)) {
        platform::instance_log(std::string("explorer: already running, notified=") +
                               (forwarded->delivered ? "true" : "false") + ", exiting");
        return 0;
    }
    if (auto* primary = std::get_if<platform::Primary>(&instance)) {
        socket_path = primary->socket_path;
        instance_lock = std::move(primary->lock);
        listener = std::make_unique<platform::SingleInstanceListener>(
            std::move(primary->listener),
            [messages = message_channel.first, quit = quit_channel.first](platform::InstanceMessage received) {
                handle_instance_payload(received, messages, quit);
            });
    }
    // An earlier application's data becomes this program's stores before
    // anything reads them; a second launch has returned above.
    if (data) {
        platform::run_legacy_import(*data, platform::LegacyImportEnvironment::from_process(), platform::instance_log);
        platform::run_previous_install_import(*data, platform::PreviousInstallEnvironment::from_process(),
                                              platform::instance_log);
    }

    // Without a listener nothing feeds the message channel: it is closed.
    { auto drop = std::move(message_channel.first); }

    const core::UiLanguage language = run_language();
    const core::StartTheme theme = theme_from_environment();
    const core::UiLanguage window_language = settings_language();
    core::set_hangul_first(window_language == core::UiLanguage::Korean);

    // The updater exists before any window; an update recorded by an earlier
    // run may end this start before one opens.
    std::shared_ptr<platform::Updater> updater =
        platform::Updater::start(language == core::UiLanguage::Korean ? "ko" : "en");
    if (updater->apply_pending_at_start()) return 0;

    // Read once before the first window, whose first save already asks.
    auto remote_mounts = std::make_shared<platform::RemoteMounts>();
    remote_mounts->refresh();

    auto requests = kelv::unbounded<LaunchRequest>();
    auto context = std::make_shared<AppRunContext>(AppRunContext{
        .initial_request = target ? target->request : std::nullopt,
        .start_location = target ? std::optional(target->folder) : std::nullopt,
        .services = ExplorerServices{.data_folder = data,
                                     .language = window_language,
                                     .fs = disk_file_system(),
                                     .file_clipboard = std::make_shared<platform::ToolFileClipboard>(),
                                     .trash = std::make_shared<platform::TrashMover>(),
                                     .trash_source = std::make_shared<platform::TrashBrowser>(),
                                     .tags = shared_tag_store(),
                                     .open_item = desktop_open_item(),
                                     .open_item_at_page = desktop_open_at_page(),
                                     .on_remote_place = platform::remote_place_check(remote_mounts)},
        .launch_requests = std::move(requests.second),
        .messages = std::move(message_channel.second),
        .quit_requests = std::move(quit_channel.second),
        .lifeline = std::move(lifeline),
        .theme = theme,
        .language = language,
        .content_indexing = std::make_shared<ContentIndexing>(),
        .updater = std::move(updater),
    });
    { auto drop = std::move(quit_channel.first); }

    kelv::App app(kelv::linux_platform::current_platform(false));
    app.text_system().prepare_fonts(first_frame_fonts(), font_sample(window_language));
    uikit::install_icon_assets(app);
    register_app_actions(app);
    app.platform().on_open_urls(
        [sender = std::move(requests.first)](std::vector<std::string> urls) { queue_open_urls(urls, sender); });
    app.run([context, remote_mounts](kelv::App& app) {
        setup_application(app, context);
        spawn_remote_mounts_refresh(app, remote_mounts);
    });
    context->content_indexing->stop();
    platform::cancel_semantic_install();
    platform::stop_all_downloads();
    platform::remove_share_folders();
    platform::remove_ffmpeg_run_copies();
    platform::end_clipboard_holder();

    listener.reset();
    if (!socket_path.empty()) (void)platform::remove_entry(socket_path.string());
    return 0;
}

} // namespace vorna::ui
