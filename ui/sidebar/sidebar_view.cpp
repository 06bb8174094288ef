// The sidebar column at the left of the window: the rows of the section
// model in one scrolling list (only the rows in view are built), with the
// resize handle on its right edge. Dragging the handle below 156 px hides
// the sidebar down to a 7 px strip that holds the handle alone.
#include <algorithm>

#include "core/path/path.h"
#include "core/stores/tag_names.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "ui/sidebar/sidebar_rows.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/sidebar/tag_colors.h"
#include "uikit/buttons.h"
#include "uikit/icons.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui {

namespace {

constexpr float strip_width = 7;

// What every row of one frame is drawn against.
struct FrameContext {
    core::Location location;
    std::optional<std::string> current_key; // path key of the pane's folder
    std::optional<std::string> folder;      // the pane's folder, for the "+" button
};

kelv::AnyElement header_element(const sidebar_rows::Header& header, const FrameContext& frame,
                                const uikit::Palette& palette, core::UiLanguage lang, SidebarView::Cx& cx) {
    auto toggle =
        kelv::div()
            .id(kelv::ElementId("section:" + std::string(header.id)))
            .role("button")
            .aria_label(std::string(header.title))
            .flex_1()
            .min_w(0)
            .h(24)
            .flex_row()
            .items_center()
            .gap(5)
            .cursor_pointer()
            .child(kelv::div().w(10).flex_none().child(
                uikit::icon(header.collapsed ? "chevron-right" : "chevron-down", 8, palette.text_faint)))
            .child(kelv::div()
                       .text_size(11)
                       .font_weight(kelv::FontWeight::semibold)
                       .text_color(uikit::hsla(palette.text_faint))
                       .child(kelv::text(std::string(header.title))))
            .on_click(cx.listener<kelv::ClickEvent>([id = std::string(header.id)](SidebarView&, const kelv::ClickEvent&,
                                                                                  kelv::Window&, SidebarView::Cx& cx) {
                cx.emit(SidebarRequest{SidebarRequest::ToggleSection{id}});
            }));
    if (!header.collapsed) toggle = std::move(toggle).aria_state("expanded");
    auto row = kelv::div().w_full().flex_row().items_center().gap(4).pt(14).pb(2).pl(4).child(std::move(toggle));
    if (header.id == "favorites") {
        const kelv::WeakEntity<SidebarView> weak = cx.weak_entity();
        row = std::move(row).child(uikit::icon_button(
            {.on_click = uikit::click_handler(
                 [weak, folder = frame.folder](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                     weak.update(app, [&](SidebarView&, SidebarView::Cx& cx) {
                         if (folder) cx.emit(SidebarRequest{SidebarRequest::AddFavorite{*folder}});
                     });
                 }),
             .icon = "plus",
             .id = "favorite-add",
             .label = std::string(core::ui_text(lang, core::text::add_folder_to_favorites)),
             .width = 22,
             .height = 22,
             .icon_size = 11,
             .enabled = header.can_add},
            palette));
    }
    return row;
}

kelv::AnyElement row_element(SidebarView& view, std::size_t index, const SidebarRow& row, const FrameContext& frame,
                             SidebarView::Cx& cx) {
    const uikit::Palette& palette = view.inputs.palette;
    const core::UiLanguage lang = view.inputs.language;
    auto open_place = [&cx](core::Location location) {
        return cx.listener<kelv::ClickEvent>([location = std::move(location)](SidebarView&, const kelv::ClickEvent&,
                                                                              kelv::Window&, SidebarView::Cx& cx) {
            cx.emit(SidebarRequest{SidebarRequest::Open{location}});
        });
    };
    if (const auto* header = std::get_if<sidebar_rows::Header>(&row))
        return header_element(*header, frame, palette, lang, cx);
    if (const auto* place = std::get_if<sidebar_rows::Place>(&row)) {
        const bool selected = core::Location::same_place(frame.location, place->location);
        return sidebar_row(place->id, selected,
                           uikit::icon(place->icon, 14, selected ? palette.text : palette.text_secondary),
                           std::string(place->label), palette)
            .on_click(open_place(place->location));
    }
    if (const auto* tag = std::get_if<sidebar_rows::Tag>(&row)) {
        core::Location location{core::Location::Tag{tag->name}};
        const bool selected = core::Location::same_place(frame.location, location);
        return sidebar_row("tag:" + tag->name, selected, tag_color_dot(tag->name, palette),
                           core::color_label_text(lang, tag->name).value_or(tag->name), palette)
            .on_click(open_place(std::move(location)));
    }
    if (const auto* item = std::get_if<sidebar_rows::Item>(&row)) {
        const bool selected = frame.current_key && core::path_key(item->path) == *frame.current_key;
        return render_sidebar_item(view, index, *item, selected, palette, cx);
    }
    if (const auto* action = std::get_if<sidebar_rows::Action>(&row)) {
        return sidebar_row(action->id, false, uikit::icon(action->icon, 14, palette.text_secondary),
                           std::string(action->label), palette)
            .on_click(
                cx.listener<kelv::ClickEvent>([opens = action->opens_network](SidebarView&, const kelv::ClickEvent&,
                                                                              kelv::Window&, SidebarView::Cx& cx) {
                    // The window decides between the Network sheet and Connect to Server.
                    if (opens) cx.emit(SidebarRequest{SidebarRequest::OpenNetwork{}});
                }));
    }
    const auto& message = std::get<sidebar_rows::Message>(row);
    return kelv::div()
        .w_full()
        .h(sidebar_row_height)
        .flex_row()
        .items_center()
        .pl(18 + sidebar_indent * static_cast<float>(std::min(message.depth, sidebar_max_indent_depth)))
        .text_size(11)
        .text_color(uikit::hsla(palette.text_secondary))
        .child(kelv::text(message.text));
}

kelv::AnyElement resize_handle(core::UiLanguage lang, SidebarView::Cx& cx) {
    return kelv::div()
        .id("sidebar-resize")
        .role("splitter")
        .aria_label(std::string(core::ui_text(lang, core::text::sidebar_width)))
        .absolute()
        .top(0)
        .right(0)
        .bottom(0)
        .w(strip_width)
        .cursor(kelv::CursorStyle::resize_left_right)
        .on_mouse_down(kelv::MouseButton::left,
                       cx.listener<kelv::MouseDownEvent>(
                           [](SidebarView& view, const kelv::MouseDownEvent&, kelv::Window& window, SidebarView::Cx&) {
                               view.resizing = true;
                               window.prevent_default();
                               window.stop_propagation();
                           }))
        .on_click(cx.listener<kelv::ClickEvent>(
            [](SidebarView&, const kelv::ClickEvent& event, kelv::Window&, SidebarView::Cx& cx) {
                if (event.click_count() == 2) cx.emit(SidebarRequest{SidebarRequest::ResetWidth{}});
            }));
}

} // namespace

kelv::AnyElement SidebarView::render(kelv::Window&, Cx& cx) {
    sync_caches();
    std::vector<std::string> unlisted;
    for (const auto& [key, path] : expanded) {
        if (!children.contains(path)) unlisted.push_back(path);
    }
    for (const std::string& path : unlisted)
        load_children(path, cx);

    const core::UiLanguage lang = inputs.language;
    auto column =
        kelv::div().id("sidebar").relative_position().flex_none().h_full().bg(uikit::hsla(inputs.palette.sidebar));
    if (inputs.hidden) return std::move(column).w(strip_width).child(resize_handle(lang, cx));

    const std::shared_ptr<const std::vector<SidebarRow>> previous = model;
    std::shared_ptr<const std::vector<SidebarRow>> now = rows();
    if (now != previous) {
        std::vector<std::size_t> kinds;
        kinds.reserve(now->size());
        for (const SidebarRow& row : *now)
            kinds.push_back(row.index());
        if (kinds != shape) {
            shape = std::move(kinds);
            scroll.reset_heights();
        }
    }

    auto frame = std::make_shared<FrameContext>();
    frame->location = inputs.location;
    if (const auto* folder = std::get_if<core::Location::Folder>(&inputs.location.place)) {
        frame->current_key = core::path_key(folder->path);
        frame->folder = folder->path;
    }
    auto list = kelv::virtual_list(cx, "sidebar-scroll", now->size(),
                                   [now, frame](SidebarView& view, const kelv::ItemPlace& at, kelv::Window&, Cx& cx) {
                                       kelv::AnyElement row = row_element(view, at.index, (*now)[at.index], *frame, cx);
                                       if (at.index + 1 == now->size()) return row;
                                       // 1 px between rows; the list lays its items out without gaps.
                                       return kelv::AnyElement(kelv::div().w_full().pb(1).child(std::move(row)));
                                   })
                    .track(scroll)
                    .size_full()
                    .pt(10)
                    .pr(10)
                    .pb(16)
                    .pl(10);
    return std::move(column)
        .role("navigation")
        .aria_label(std::string(core::ui_text(lang, core::text::sidebar)))
        .w(inputs.width)
        .child(std::move(list))
        .child(uikit::vertical_scroll_bar("sidebar-scroll-bar", scroll.scroll()).right(strip_width))
        .child(resize_handle(lang, cx));
}

} // namespace vorna::ui
