// Delete Permanently (items chosen in the Trash) and Empty Trash share one
// card. The card deletes nothing: confirming closes it first and the
// deletion runs in the background; what failed is reported afterwards.
#include "core/path/path.h"
#include "core/text/placeholders.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "uikit/dialog_card.h"
#include "ui/sheets/sheet_cards.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui {

namespace {

namespace delete_text {
constexpr core::TextId delete_permanently = 244;
constexpr core::TextId empty_trash = 245;
constexpr core::TextId delete_one = 365;
constexpr core::TextId delete_many = 366;
constexpr core::TextId empty_all = 367;
constexpr core::TextId delete_failed = 240;
constexpr core::TextId empty_failed = 241;
constexpr core::TextId trash = 57;
} // namespace delete_text

using Cx = ExplorerView::Cx;

// Deletes the listed Trash items whose path is asked for (every item when
// none is asked for); one line per failure.
std::vector<std::string> delete_from_trash(const core::TrashSource& trash, const std::optional<std::vector<std::string>>& paths,
                                           core::UiLanguage language) {
    std::vector<std::string> failures;
    core::FsResult<std::vector<core::TrashItem>> listed = trash.list();
    if (!listed) {
        failures.push_back(std::string(core::ui_text(language, delete_text::trash)) + ": " + listed.error().display_text());
        return failures;
    }
    for (const core::TrashItem& item : *listed) {
        if (paths && std::ranges::find(*paths, item.path) == paths->end()) continue;
        if (core::FsResult<void> deleted = trash.delete_permanently(item); !deleted) {
            failures.push_back(item.name + ": " + deleted.error().display_text());
        }
    }
    return failures;
}

} // namespace

kelv::AnyElement ExplorerView::render_delete_sheet(const std::vector<std::string>* paths, std::size_t count, Cx& cx) {
    const core::UiLanguage language = this->language();
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(language, id)); };
    const core::TextId title = paths != nullptr ? delete_text::delete_permanently : delete_text::empty_trash;
    std::string message;
    if (paths == nullptr) {
        message = label(delete_text::empty_all);
    } else if (count == 1 && !paths->empty()) {
        message = core::fill_placeholders(label(delete_text::delete_one), {{"name", std::string(core::path_file_name(paths->front()))}});
    } else {
        message = core::fill_placeholders(label(delete_text::delete_many), {{"n", std::to_string(count)}});
    }
    auto body = kelv::div().id("delete-message").px(20).pb(16).text_size(13).text_color(uikit::hsla(palette.text)).child(
        kelv::text(std::move(message)));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_cancel_button(language, view_click(cx.weak_entity(), [](ExplorerView& v, Cx& cx) { v.close_sheet(cx); }),
                                          palette));
    buttons.push_back(sheet_confirm_button(label(title), true,
                                           view_click(cx.weak_entity(), [](ExplorerView& v, Cx& cx) { v.confirm_sheet(cx); }),
                                           palette));
    return uikit::dialog_card({.title = label(title), .icon = "trash-2", .badge_color = palette.danger, .width = 420}, kelv::div(),
                              std::move(body), {}, std::move(buttons), palette);
}

void ExplorerView::accept_delete(Cx& cx) {
    std::optional<std::vector<std::string>> paths;
    if (const auto* purge = std::get_if<sheet::DeletePermanently>(&sheet->value)) paths = purge->paths;
    close_sheet(cx);
    if (!services.trash_source) return; // the Trash cannot be reached on this system
    cx.spawn([weak = cx.weak_entity(), trash = services.trash_source, language = language(),
              paths = std::move(paths)](kelv::AsyncApp& app) -> kelv::Task<void> {
          std::vector<std::string> failures =
              co_await app.background().spawn([trash, language, paths] { return delete_from_trash(*trash, paths, language); });
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
              if (!failures.empty()) {
                  std::string detail;
                  for (const std::string& line : failures) detail += (detail.empty() ? "" : "\n") + line;
                  view.present_message(std::string(core::ui_text(language, paths ? delete_text::delete_failed : delete_text::empty_failed)),
                                       std::move(detail), cx);
              }
              view.dispatch({core::ScreenCommand::Refresh{}}, cx);
          });
      }).detach();
}

} // namespace vorna::ui
