#include "ui/shell/instance_requests.h"

#include "base/file_url.h"
#include "base/utf8.h"
#include "core/text/debug_form.h"
#include "platform/app_env/instance_log.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/explorer/launch_requests.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/shell/last_window.h"
#include "ui/shell/launch.h"
#include "ui/shell/windows.h"

namespace vorna::ui {

void handle_instance_payload(const platform::InstanceMessage& message,
                             const kelv::UnboundedSender<std::optional<std::string>>& messages,
                             const kelv::UnboundedSender<bool>& quit_notifier) {
    std::optional<std::string> payload = message.payload;
    if (message.quit) payload = std::string(platform::quit_message_payload);
    platform::instance_log("second instance signal received payload=" + core::debug_form(payload));
    if (message.quit) {
        (void)quit_notifier.send(true);
        return;
    }
    (void)messages.send(std::move(payload));
}

void handle_instance_request(std::optional<std::string> message, const ExplorerServices& services, kelv::App& app) {
    if (message == "cmd:quit") {
        quit_app(app);
        return;
    }
    if (message == "cmd:index") {
        // With no window open, one opens for the request.
        if (live_views(app).empty()) (void)open_root_window(app, std::nullopt, services, false);
        // The settings changed: the windows show them, and the service
        // follows them or starts for a first folder.
        for (const ViewEntry& entry : live_views(app)) {
            if (auto view = entry.view.upgrade()) {
                view->update(app, [](ExplorerView& v, ExplorerView::Cx& cx) {
                    reload_index_settings(v);
                    cx.notify();
                });
            }
        }
        if (const ContentIndexingHost* host = app.try_global<ContentIndexingHost>(); host && host->indexing)
            reload_content_indexing(app, host->indexing, services.data_folder, services.fs);
        return;
    }
    std::optional<LaunchRequest> request;
    if (message) {
        LaunchRequest parsed = LaunchRequest::parse(*message);
        // A second launch hands over an absolute path; another path would be
        // read against this program's working folder, not the sender's.
        if (parsed.path.starts_with('/') && path_is_folder(parsed.path)) request = std::move(parsed); // it exists
    }

    const std::vector<ViewEntry> views = live_views(app);
    if (!views.empty()) {
        if (request) {
            if (auto view = views.front().view.upgrade()) {
                view->update(app,
                             [&](ExplorerView& v, ExplorerView::Cx& cx) { apply_launch_request(v, *request, cx); });
            }
        }
        if (!app.has_global<DeferredPlacement>()) app.set_global(DeferredPlacement{});
        const ScriptWindow* script = app.try_global<ScriptWindow>();
        for (const ViewEntry& entry : live_explorer_windows(app)) {
            if (script != nullptr && script->window == entry.window) continue;
            remove_deferred_placement(app, entry.window);
        }
        app.platform().activate(true);
        if (kelv::Window* window = app.window(views.front().window)) window->platform_window().activate();
        return;
    }

    const std::optional<StartTarget> target = resolve_start_target(request);
    const bool opened = open_root_window(app, target ? std::optional(target->folder) : std::nullopt, services, false);
    if (opened && target && target->request) {
        const std::vector<ViewEntry> now = live_views(app);
        if (!now.empty()) {
            if (auto view = now.front().view.upgrade()) {
                view->update(
                    app, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_launch_request(v, *target->request, cx); });
            }
        }
    }
}

void queue_open_urls(const std::vector<std::string>& urls, const kelv::UnboundedSender<LaunchRequest>& requests) {
    std::vector<LaunchRequest> built;
    for (const std::string& url : urls) {
        std::optional<std::string> path = base::file_url_to_path(url, base::DrivePaths::drive_letters);
        // A drive path names no item here (read as a path, it would name one
        // inside the folder the program was started in), and the windows keep
        // what they open in text records, so a name must be UTF-8.
        if (!path || !path->starts_with('/') || !base::is_valid_utf8(*path)) continue;
        const bool folder = path_is_folder(*path).value_or(false);
        built.push_back({folder ? LaunchRequest::Kind::Plain : LaunchRequest::Kind::Reveal, std::move(*path)});
    }
    for (LaunchRequest& request : built) (void)requests.send(std::move(request));
}

} // namespace vorna::ui
