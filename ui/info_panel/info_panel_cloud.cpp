// The panel's cloud status: reads and downloads run on the background
// executor with the provider the panel held when they started, and come back
// through the panel's weak handle; the book drops what a later download or a
// new provider made stale. Times come from the window's executor, so tests
// move them with the test clock.
#include <utility>

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "platform/desktop/cloud_provider.h"
#include "ui/info_panel/info_panel_view.h"
#include "core/text/os_error_text.h"

namespace vorna::ui {

namespace {

core::CloudInstant now(kelv::App& app) {
    return app.foreground_executor().now();
}

std::string notice_text(core::UiLanguage language, core::TextId id, std::string_view error = {}) {
    return core::fill_placeholders(core::ui_text(language, id), {{"error", std::string(error)}});
}

} // namespace

void InfoPanelView::follow_cloud_provider() {
    std::shared_ptr<const core::CloudProvider> installed = platform::cloud_provider();
    if (installed == cloud_provider) return;
    if (cloud_provider) cloud.reset();
    cloud_provider = std::move(installed);
}

void InfoPanelView::refresh_cloud_status(const std::string& path, Cx& cx) {
    if (!cloud_provider->is_available() || !cloud_provider->handles(path)) return;
    const std::optional<core::CloudStamp> stamp = cloud.begin_read(path, now(cx.app()));
    if (!stamp) return;
    cx.spawn([weak = cx.weak_entity(), provider = cloud_provider, path,
              stamp = *stamp](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<core::CloudStatus> read =
              app.background().spawn([provider, path] { return provider->status(path); });
          const core::CloudStatus status = co_await read;
          weak.update(app.app(), [&](InfoPanelView& view, Cx& cx) {
              if (view.cloud.finish_read(path, stamp, status, now(cx.app()))) cx.notify();
          });
      }).detach();
}

void InfoPanelView::download_cloud_item(std::string path, Cx& cx) {
    const std::optional<core::CloudStamp> stamp = cloud.begin_download(path);
    if (!stamp) return;
    cx.notify();
    cx.spawn([weak = cx.weak_entity(), provider = cloud_provider, path = std::move(path),
              stamp = *stamp](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<std::expected<void, base::OsError>> asked =
              app.background().spawn([provider, path] { return provider->download(path); });
          const std::expected<void, base::OsError> accepted = co_await asked;
          if (!accepted) {
              weak.update(app.app(), [&](InfoPanelView& view, Cx& cx) {
                  if (!view.cloud.finish_download(path, stamp, core::CloudDownloadEnd::failed,
                                                  core::CloudStatus::offline, now(cx.app()))) {
                      return;
                  }
                  cx.emit(InfoPanelRequest{InfoPanelRequest::Notice{notice_text(
                      view.inputs.language, core::text::cloud_action_failed,
                      core::error_text(view.inputs.language, accepted.error()))}});
                  cx.notify();
              });
              co_return;
          }
          for (std::uint32_t check = 1;; ++check) {
              bool current = false;
              weak.update(app.app(), [&](InfoPanelView& view, Cx&) { current = view.cloud.is_current(path, stamp); });
              if (!current) co_return; // a later download, a new provider, or the window is gone
              kelv::Task<core::CloudCheck> checking =
                  app.background().spawn([provider, path] { return core::check_cloud_download(*provider, path); });
              const core::CloudCheck result = co_await checking;
              core::CloudDownloadEnd end = core::CloudDownloadEnd::not_finished;
              core::CloudStatus last = core::CloudStatus::offline;
              if (result.error) {
                  end = core::CloudDownloadEnd::failed;
              } else if (result.status == core::CloudStatus::local) {
                  end = core::CloudDownloadEnd::done;
                  last = core::CloudStatus::local;
              } else if (result.status == core::CloudStatus::none) {
                  end = core::CloudDownloadEnd::unreadable;
              } else if (check < core::cloud_download_checks) {
                  co_await app.timer(core::cloud_check_interval);
                  continue;
              }
              weak.update(app.app(), [&](InfoPanelView& view, Cx& cx) {
                  if (!view.cloud.finish_download(path, stamp, end, last, now(cx.app()))) return;
                  const core::UiLanguage language = view.inputs.language;
                  switch (end) {
                  case core::CloudDownloadEnd::done:
                      break;
                  case core::CloudDownloadEnd::failed:
                      cx.emit(InfoPanelRequest{InfoPanelRequest::Notice{
                          notice_text(language, core::text::cloud_action_failed, *result.error)}});
                      break;
                  case core::CloudDownloadEnd::unreadable:
                      cx.emit(InfoPanelRequest{InfoPanelRequest::Notice{
                          notice_text(language, core::text::cloud_action_failed,
                                      core::ui_text(language, core::text::cloud_status_unreadable))}});
                      break;
                  case core::CloudDownloadEnd::not_finished:
                      cx.emit(InfoPanelRequest{
                          InfoPanelRequest::Notice{notice_text(language, core::text::cloud_download_unfinished)}});
                      break;
                  }
                  cx.notify();
              });
              co_return;
          }
      }).detach();
}

} // namespace vorna::ui
