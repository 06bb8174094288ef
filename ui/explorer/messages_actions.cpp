// Messages and notices of a window. A message is a modal sheet; one that
// arrives while another sheet is open waits (at most four wait, the oldest
// is dropped) and opens at the first frame without a sheet. A notice shows
// for four seconds, a newer one replacing it.
#include <chrono>

#include "ui/explorer/explorer_view.h"
#include "ui/sheets/message_sheet.h"

namespace vorna::ui {

namespace {

constexpr auto notice_duration = std::chrono::seconds(4);

} // namespace

void ExplorerView::show_message(std::string title, std::string detail, Cx& cx) {
    open_sheet(Sheet{sheet::Message{std::move(title), std::move(detail)}}, cx);
}

void ExplorerView::present_message(std::string title, std::string detail, Cx& cx) {
    std::optional<QueuedMessage> now =
        pending_messages.push_or_pop(QueuedMessage{std::move(title), std::move(detail)}, sheet.has_value());
    if (now) show_message(std::move(now->title), std::move(now->detail), cx);
}

void ExplorerView::show_notice(std::string text, Cx& cx) {
    notice = std::move(text);
    const std::uint64_t generation = ++notice_generation;
    cx.notify();
    cx.spawn([weak = cx.weak_entity(), generation](kelv::AsyncApp& app) -> kelv::Task<void> {
          co_await app.timer(notice_duration);
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
              if (view.notice_generation != generation) return;
              view.notice.reset();
              cx.notify();
          });
      }).detach();
}

} // namespace vorna::ui
