// Messages and notices of a window. A message is a modal sheet; one that
// arrives while another sheet is open waits (at most four wait, the oldest
// is dropped) and opens at the first frame without a sheet. A notice shows
// for four seconds, a newer one replacing it.
#include <chrono>

#include "ui/explorer/explorer_view.h"
#include "ui/explorer/messages.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

constexpr auto notice_duration = std::chrono::seconds(4);

} // namespace

void show_message(ExplorerView& view, std::string title, std::string detail, ExplorerView::Cx& cx) {
    open_sheet(view, Sheet{sheet::Message{std::move(title), std::move(detail)}}, cx);
}

void present_message(ExplorerView& view, std::string title, std::string detail, ExplorerView::Cx& cx) {
    std::optional<QueuedMessage> now = view.sheets->pending_messages.push_or_pop(
        QueuedMessage{std::move(title), std::move(detail)}, view.sheet.has_value());
    if (now) show_message(view, std::move(now->title), std::move(now->detail), cx);
}

void show_notice(ExplorerView& view, std::string text, ExplorerView::Cx& cx) {
    view.sheets->notice = std::move(text);
    const std::uint64_t generation = ++view.sheets->notice_generation;
    cx.notify();
    cx.spawn([weak = cx.weak_entity(), generation](kelv::AsyncApp& app) -> kelv::Task<void> {
          co_await app.timer(notice_duration);
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              if (view.sheets->notice_generation != generation) return;
              view.sheets->notice.reset();
              cx.notify();
          });
      }).detach();
}

} // namespace vorna::ui
