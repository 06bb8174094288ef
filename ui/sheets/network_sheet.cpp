#include "ui/sheets/network_sheet.h"

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/remote_connect.h"
#include "ui/sheets/remote_sheet_parts.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"
#include "uikit/icons.h"

namespace vorna::ui::sheet {

namespace {

using Cx = SheetCx;

constexpr float network_row_height = 28;
constexpr float network_list_height = 320;

std::string network_text(core::UiLanguage language, core::TextId id) {
    return std::string(core::ui_text(language, id));
}

kelv::AnyElement computer_row(std::size_t index, const platform::NetworkComputer& computer, bool busy,
                              const uikit::Palette& palette, Cx& cx) {
    auto row =
        kelv::div()
            .id("network-computer:" + std::to_string(index))
            .role("button")
            .aria_label(computer.name)
            .flex_none()
            .h(network_row_height)
            .px(8)
            .gap(8)
            .flex_row()
            .items_center()
            .rounded(7)
            .child(uikit::icon("monitor", 12, palette.text_secondary))
            .child(kelv::div().flex_1().min_w(0).text_size(13).truncate().child(kelv::text(computer.name)))
            .on_click(cx.listener<kelv::ClickEvent>([computer](ExplorerView& v, const kelv::ClickEvent&, kelv::Window&,
                                                               Cx& cx) { open_network_computer(v, computer, cx); }));
    if (busy) return std::move(row).opacity(0.5F);
    return std::move(row).cursor_pointer().hover(
        [hover = uikit::hsla(palette.hover)](kelv::Style& style) { style.background = hover; });
}

} // namespace

std::optional<kelv::AnyElement> NetworkComputers::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const RemotePlaces& remote = *view.remote;
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const bool busy = remote.network_open_busy || remote.dialog.connecting;

    auto content = kelv::div().flex_col().gap(8).min_h(120).px(20).pb(16);
    switch (remote.network_status.kind) {
    case NetworkStatus::refused:
        content = std::move(content).child(remote_sheet_status_line(
            network_text(language, core::text::local_network_refused), palette.danger, "network-status"));
        break;
    case NetworkStatus::failed:
        content = std::move(content).child(
            remote_sheet_status_line(core::fill_placeholders(core::ui_text(language, core::text::network_search_failed),
                                                             {{"code", std::to_string(remote.network_status.code)}}),
                                     palette.danger, "network-status"));
        break;
    case NetworkStatus::searching:
        content = std::move(content).child(remote_sheet_status_line(
            network_text(language, core::text::searching_for_computers), palette.text_secondary, "network-status"));
        break;
    case NetworkStatus::nothing_found:
        content = std::move(content).child(remote_sheet_status_line(network_text(language, core::text::no_computers),
                                                                    palette.text_secondary, "network-status"));
        break;
    default: {
        auto list =
            kelv::div().id("network-computers").flex_col().gap(1).max_h(network_list_height).overflow_y_scroll();
        for (std::size_t i = 0; i < remote.network_computers.size(); ++i)
            list = std::move(list).child(computer_row(i, remote.network_computers[i], busy, palette, cx));
        content = std::move(content).child(std::move(list));
        break;
    }
    }
    if (remote.dialog.message) {
        content = std::move(content).child(
            remote_sheet_status_line(remote.dialog.message->render(language), palette.danger, "network-error"));
    }

    std::vector<kelv::AnyElement> leading;
    if (busy) {
        leading.push_back(remote_sheet_status_line(network_text(language, core::text::connecting_os_sign_in),
                                                   palette.text_secondary, "network-progress"));
    }
    std::vector<kelv::AnyElement> buttons;
    if (busy) {
        buttons.push_back(uikit::secondary_button(
            {.on_click = view_click(cx.weak_entity(), [](ExplorerView& v, Cx& cx) { cancel_remote_attempt(v, cx); }),
             .id = "network-cancel",
             .label = network_text(language, core::text::cancel),
             .height = network_row_height},
            palette));
    }
    buttons.push_back(uikit::secondary_button({.on_click = close_sheet_click(cx),
                                               .id = "network-done",
                                               .label = network_text(language, core::text::done),
                                               .height = network_row_height},
                                              palette));
    return uikit::dialog_card({.title = network_text(language, core::text::network), .icon = "network", .width = 420},
                              kelv::div(), std::move(content), std::move(leading), std::move(buttons), palette);
}

void NetworkComputers::on_close(ExplorerView& view, SheetCx&) const {
    abandon_remote_work(view);
}

} // namespace vorna::ui::sheet
