// Delete Permanently (items chosen in the Trash) and Empty Trash share one
// card. The card deletes nothing: confirming closes it first and the
// deletion runs in the background; what failed is reported afterwards.
#include "core/path/path.h"
#include "core/text/name_display.h"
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
constexpr core::TextId trash = 57;
} // namespace delete_text

using Cx = ExplorerView::Cx;

} // namespace

kelv::AnyElement ExplorerView::render_delete_sheet(const std::vector<std::string>* paths, std::size_t count, Cx& cx) {
    const core::UiLanguage language = this->language();
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(language, id)); };
    const core::TextId title = paths != nullptr ? delete_text::delete_permanently : delete_text::empty_trash;
    std::string message;
    if (paths == nullptr) {
        message = label(delete_text::empty_all);
    } else if (count == 1 && !paths->empty()) {
        message = core::fill_placeholders(label(delete_text::delete_one), {{"name", core::name_display_form(core::path_file_name(paths->front()))}});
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

} // namespace vorna::ui
