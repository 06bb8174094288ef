#include "ui/sheets/connect_server_sheet.h"

#include "core/naming/white_space.h"
#include "core/remote/remote_address.h"
#include "core/text/bridge_share.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/remote_connect.h"
#include "ui/sheets/remote_sheet_parts.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"
#include "uikit/fields.h"
#include "uikit/icons.h"

namespace vorna::ui::sheet {

namespace {

using Cx = SheetCx;

constexpr float server_field_height = 32;
constexpr float server_row_height = 28;

std::string server_text(core::UiLanguage language, core::TextId id) {
    return std::string(core::ui_text(language, id));
}

template <class F> uikit::ClickHandler on_view(Cx& cx, F f) {
    return view_click(cx.weak_entity(), std::move(f));
}

// A label over its field; the field is named by `id` for tests and by the
// label for assistive technology.
kelv::AnyElement field_group(std::string id, std::string label, const std::optional<kelv::TextInputHandle>& input,
                             std::string placeholder, bool masked, kelv::Window& window,
                             const uikit::Palette& palette) {
    auto group = kelv::div().flex_col().gap(6).child(remote_sheet_label(label, palette));
    if (input) {
        const bool focused = input->focus_handle().is_focused(window);
        kelv::AnyElement field =
            uikit::text_field(*input, focused, std::move(placeholder), palette, server_field_height, masked);
        group =
            std::move(group).child(kelv::div().id(std::move(id)).aria_label(std::move(label)).child(std::move(field)));
    }
    return group;
}

kelv::AnyElement guest_row(bool checked, const uikit::Palette& palette, core::UiLanguage language, Cx& cx) {
    auto box = kelv::div().w(16).h(16).rounded(4).border(1).flex().items_center().justify_center();
    if (checked) {
        box = std::move(box)
                  .bg(uikit::hsla(palette.accent))
                  .border_color(uikit::hsla(palette.accent))
                  .child(uikit::icon("check", 10, palette.background));
    } else {
        box = std::move(box).bg(uikit::hsla(palette.border)).border_color(uikit::hsla(palette.field));
    }
    auto row =
        kelv::div()
            .id("server-guest")
            .role("checkbox")
            .aria_label(server_text(language, core::text::connect_as_guest))
            .flex_row()
            .items_center()
            .gap(8)
            .cursor_pointer()
            .child(std::move(box))
            .child(kelv::div().text_size(12).child(kelv::text(server_text(language, core::text::connect_as_guest))))
            .on_click(cx.listener<kelv::ClickEvent>(
                [](ExplorerView& v, const kelv::ClickEvent&, kelv::Window&, Cx& cx) { toggle_guest_connect(v, cx); }));
    if (checked) row = std::move(row).aria_state("checked");
    return row;
}

// How a stored address is shown: its readable form when it still parses.
std::string shown_address(const std::string& stored) {
    const std::optional<core::RemoteServer> server = core::parse_remote_address(stored);
    return server ? core::display_remote_address(*server) : stored;
}

kelv::AnyElement recent_row(std::size_t index, const std::string& address, bool busy, const uikit::Palette& palette,
                            core::UiLanguage language, Cx& cx) {
    const std::string shown = shown_address(address);
    auto button =
        kelv::div()
            .id("server-recent:" + std::to_string(index))
            .role("button")
            .aria_label(shown)
            .flex_1()
            .min_w(0)
            .h(server_row_height)
            .px(8)
            .gap(8)
            .flex_row()
            .items_center()
            .rounded(7)
            .child(uikit::icon("network", 12, palette.text_secondary))
            .child(kelv::div().flex_1().min_w(0).text_size(13).truncate().child(kelv::text(shown)))
            // The click is there while busy too; it does nothing then.
            .on_click(cx.listener<kelv::ClickEvent>([address](ExplorerView& v, const kelv::ClickEvent&, kelv::Window&,
                                                              Cx& cx) { connect_recent_server(v, address, cx); }));
    if (busy) {
        button = std::move(button).opacity(0.5F);
    } else {
        button = std::move(button).cursor_pointer().hover(
            [hover = uikit::hsla(palette.hover)](kelv::Style& style) { style.background = hover; });
    }
    auto remove =
        kelv::div()
            .id("server-forget:" + std::to_string(index))
            .role("button")
            .aria_label(server_text(language, core::text::remove_from_recent_servers))
            .w(24)
            .h(24)
            .rounded(6)
            .flex()
            .items_center()
            .justify_center()
            .cursor_pointer()
            .hover([hover = uikit::hsla(palette.hover)](kelv::Style& style) { style.background = hover; })
            .child(uikit::icon("x", 9, palette.text_secondary))
            .on_click(cx.listener<kelv::ClickEvent>([address](ExplorerView& v, const kelv::ClickEvent&, kelv::Window&,
                                                              Cx& cx) { forget_recent_server(v, address, cx); }));
    return kelv::div().flex_row().items_center().gap(4).child(std::move(button)).child(std::move(remove));
}

kelv::AnyElement volume_row(std::size_t index, const platform::NetworkMount& volume, core::UiLanguage language,
                            const uikit::Palette& palette, Cx& cx) {
    const std::string name = core::bridge_place_name(language, volume.path).value_or(volume.name);
    auto open =
        kelv::div()
        .id("server-volume:" + std::to_string(index))
        .role("button")
        .aria_label(name)
        .h(server_row_height)
        .px(8)
        .gap(8)
        .flex_row()
        .items_center()
        .rounded(7)
        .cursor_pointer()
        .hover([hover = uikit::hsla(palette.hover)](kelv::Style& style) { style.background = hover; })
        .child(uikit::icon("hard-drive", 12, palette.text_secondary))
        .child(kelv::div().flex_1().min_w(0).text_size(13).truncate().child(kelv::text(name)))
        .flex_1()
        .min_w(0)
        .on_click(
            cx.listener<kelv::ClickEvent>([path = volume.path](ExplorerView& v, const kelv::ClickEvent&, kelv::Window&,
                                                               Cx& cx) { open_connected_folder(v, path, cx); }));
    // The sheet is where a share the sidebar may not show is found, so it
    // can be disconnected here as well as from its sidebar row.
    auto eject = uikit::icon_button(
        {.on_click = on_view(cx, [path = volume.path](ExplorerView& v, Cx& cx) { eject_connected_volume(v, path, cx); }),
         .icon = "eject",
         .id = "server-eject:" + std::to_string(index),
         .label = server_text(language, core::text::eject),
         .width = 24,
         .height = 24,
         .icon_size = 10},
        palette);
    return kelv::div().flex_row().items_center().gap(4).child(std::move(open)).child(std::move(eject));
}

} // namespace

std::optional<kelv::AnyElement> ConnectToServer::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    const ConnectDialogState state = connect_dialog_state(view);
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const std::string address = input_text(view.sheets->sheet_inputs[0]);

    auto body = kelv::div().flex_col().gap(14).px(20).pb(16);
    body = std::move(body).child(
        field_group("server-address", server_text(language, core::text::server_address), view.sheets->sheet_inputs[0],
                    server_text(language, core::text::server_address_placeholder), false, window, palette));
    if (state.credentials_requested) {
        body = std::move(body).child(field_group("server-user", server_text(language, core::text::user_name),
                                                 view.sheets->sheet_inputs[1],
                                                 server_text(language, core::text::user_name), false, window, palette));
        body = std::move(body).child(field_group("server-password", server_text(language, core::text::password),
                                                 view.sheets->sheet_inputs[2],
                                                 server_text(language, core::text::password), true, window, palette));
    }
    if (state.guest_supported) body = std::move(body).child(guest_row(state.guest_checked, palette, language, cx));
    if (state.message) {
        body = std::move(body).child(
            remote_sheet_status_line(state.message->render(language), palette.danger, "server-error"));
    }
    if (state.notice) {
        body = std::move(body).child(
            remote_sheet_status_line(state.notice->render(language), palette.text_secondary, "server-notice"));
    }

    auto recent = kelv::div().flex_col().gap(4).child(
        remote_sheet_label(server_text(language, core::text::recent_servers), palette));
    if (state.recent_servers.empty()) {
        recent = std::move(recent).child(
            remote_sheet_caption(server_text(language, core::text::no_recent_servers), palette));
    } else {
        auto rows = kelv::div().flex_col().gap(1);
        for (std::size_t i = 0; i < state.recent_servers.size(); ++i)
            rows = std::move(rows).child(recent_row(i, state.recent_servers[i], state.busy, palette, language, cx));
        recent = std::move(recent).child(std::move(rows));
    }
    body = std::move(body).child(std::move(recent));

    auto volumes = kelv::div().flex_col().gap(4).child(
        remote_sheet_label(server_text(language, core::text::connected_servers), palette));
    if (state.connected_volumes.empty()) {
        volumes = std::move(volumes).child(
            remote_sheet_caption(server_text(language, core::text::no_connected_volumes), palette));
    } else {
        auto rows = kelv::div().flex_col().gap(1);
        for (std::size_t i = 0; i < state.connected_volumes.size(); ++i)
            rows = std::move(rows).child(volume_row(i, state.connected_volumes[i], language, palette, cx));
        volumes = std::move(volumes).child(std::move(rows));
    }
    body = std::move(body).child(std::move(volumes));

    if (state.busy) {
        body = std::move(body).child(remote_sheet_status_line(
            server_text(language, state.sign_in_in_sheet ? core::text::connecting : core::text::connecting_os_sign_in),
            palette.text_secondary, "server-progress"));
    }

    std::vector<kelv::AnyElement> buttons;
    auto done = uikit::secondary_button({.on_click = close_sheet_click(cx),
                                         .id = "server-done",
                                         .label = server_text(language, core::text::done),
                                         .height = server_row_height},
                                        palette);
    if (state.busy) {
        buttons.push_back(uikit::secondary_button(
            {.on_click = on_view(cx, [](ExplorerView& v, Cx& cx) { cancel_remote_attempt(v, cx); }),
             .id = "server-cancel",
             .label = server_text(language, core::text::cancel),
             .height = server_row_height},
            palette));
        buttons.push_back(std::move(done));
    } else {
        buttons.push_back(std::move(done));
        buttons.push_back(uikit::primary_button({.on_click = confirm_sheet_click(cx),
                                                 .id = "server-connect",
                                                 .label = server_text(language, core::text::connect),
                                                 .height = server_row_height,
                                                 .enabled = !core::trim_white_space(address).empty()},
                                                palette));
    }
    return uikit::dialog_card(
        {.title = server_text(language, core::text::connect_to_server_title),
         .message = server_text(language, state.sign_in_in_sheet ? core::text::connect_server_message
                                                                 : core::text::connect_server_message_os_sign_in),
         .icon = "network",
         .width = 520},
        kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

std::vector<SheetFieldSpec> ConnectToServer::fields(const ExplorerView& view) const {
    const core::UiLanguage language = view.language();
    return {
        {.initial = "", .placeholder = server_text(language, core::text::server_address_placeholder), .masked = false},
        {.initial = "", .placeholder = server_text(language, core::text::user_name), .masked = false},
        {.initial = "", .placeholder = server_text(language, core::text::password), .masked = true}};
}

void ConnectToServer::confirm(ExplorerView& view, SheetCx& cx) const {
    submit_server_address(view, cx);
}

void ConnectToServer::on_close(ExplorerView& view, SheetCx&) const {
    abandon_remote_work(view);
}

} // namespace vorna::ui::sheet
