#include "ui/chrome/tab_strip.h"

#include <algorithm>
#include <string>

#include "core/path/path.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "uikit/buttons.h"
#include "uikit/file_icon.h"
#include "uikit/icons.h"
#include "ui/chrome/chrome_view.h"
#include "ui/chrome/place_labels.h"
#include "ui/chrome/width_probe.h"
#include "ui/explorer/drag_items.h"
#include "ui/explorer/drop.h"

namespace vorna::ui {

namespace {

constexpr float new_tab_slot = 42;
constexpr float drag_area_minimum = 26;
constexpr float row_padding = 7;
constexpr float unmeasured_width = 1100;

// The raised shape of the active tab: rounded top corners at the tab's
// edges, flaring out into its neighbours along the bottom.
kelv::AnyElement active_tab_shape(const uikit::Palette& palette) {
    const kelv::Hsla fill = uikit::hsla(palette.surface);
    const kelv::Hsla outline = uikit::hsla(palette.separator);
    return kelv::canvas([fill, outline](kelv::Bounds b, kelv::CanvasPainter& painter) {
               const float l = b.left();
               const float r = b.right();
               const float t = b.top();
               const float bottom = b.bottom();
               kelv::Path path;
               path.move_to({l, bottom})
                   .quadratic_to({l + 7, bottom}, {l + 7, bottom - 7})
                   .line_to({l + 7, t + 9})
                   .quadratic_to({l + 7, t}, {l + 16, t})
                   .line_to({r - 16, t})
                   .quadratic_to({r - 7, t}, {r - 7, t + 9})
                   .line_to({r - 7, bottom - 7})
                   .quadratic_to({r - 7, bottom}, {r, bottom});
               kelv::Path closed = path;
               closed.close();
               painter.fill(closed, fill);
               painter.stroke(path, outline, 1);
           })
        .depends_on(palette.surface.r, palette.surface.g, palette.surface.b, palette.separator.r, palette.separator.g,
                    palette.separator.b)
        .absolute()
        .left(-row_padding)
        .right(-row_padding)
        .top(0)
        .bottom(0);
}

kelv::AnyElement tab_icon(const core::Location& location, const uikit::Palette& palette) {
    std::string_view name;
    if (const auto* folder = std::get_if<core::Location::Folder>(&location.place)) {
        const std::optional<std::size_t> root = core::path_root_len(folder->path);
        if (!root || *root != folder->path.size()) return uikit::folder_glyph(palette, std::nullopt, 15);
        name = "hard-drive";
    } else if (std::holds_alternative<core::Location::Recent>(location.place)) {
        name = "clock";
    } else if (std::holds_alternative<core::Location::Shared>(location.place)) {
        name = "users";
    } else if (std::holds_alternative<core::Location::Trash>(location.place)) {
        name = "trash-2";
    } else {
        name = "tag";
    }
    return kelv::div().w(15).flex_none().flex().justify_center().child(uikit::icon(name, 12, palette.text_secondary));
}

} // namespace

float tabs_available_width(float strip_width) {
    const float width = strip_width > 0 ? strip_width : unmeasured_width;
    return std::max(0.f, width - new_tab_slot - drag_area_minimum);
}

float tab_width(float strip_width, std::size_t tabs) {
    const float divisor = tabs == 0 ? 1.f : static_cast<float>(tabs);
    const float raw = (tabs_available_width(strip_width) - 2 * row_padding) / divisor;
    return std::min(220.f, std::max(34.f, raw));
}

kelv::AnyElement ChromeView::render_tab_strip(kelv::Window& window, Cx& cx) {
    const core::PaneSnapshot& pane = inputs.pane;
    const uikit::Palette& palette = inputs.palette;
    const std::size_t n = pane.tabs.size();
    const float width = tab_width(*tab_strip_width, n);
    const float available = tabs_available_width(*tab_strip_width);
    const float divisor = n == 0 ? 1.f : static_cast<float>(n);
    const std::uint64_t active_pane = inputs.active_pane;
    const std::optional<std::string> home = home_dir();
    const core::UiLanguage lang = language();

    auto row = kelv::div()
                   .w(std::min(available, width * divisor + 2 * row_padding))
                   .h(32)
                   .flex_none()
                   .px(row_padding)
                   .flex_row()
                   .overflow_hidden();
    for (std::size_t i = 0; i < n; ++i) {
        const core::TabSnapshot& tab = pane.tabs[i];
        const bool hovered = hovered_tab == tab.id;
        const bool active = tab.active;
        bool separator = false;
        if (i + 1 < n) {
            const core::TabSnapshot& next = pane.tabs[i + 1];
            separator = !hovered && !active && !next.active && hovered_tab != next.id;
        }
        const std::string title = location_title(lang, tab.location, home);
        const float gap = width < 90 ? 4 : 7;
        const std::string id = "tab:" + std::to_string(tab.id);

        auto body = kelv::div()
                        .id(id + ":label")
                        .role("tab")
                        .aria_label(title)
                        .flex_1()
                        .min_w(0)
                        .h(kelv::relative(1))
                        .flex_row()
                        .items_center()
                        .gap(gap)
                        .overflow_hidden()
                        .cursor_pointer()
                        .on_click(cx.listener<kelv::ClickEvent>(
                            [active_pane, i](ChromeView& view, const kelv::ClickEvent&, kelv::Window&, Cx& cx) {
                                view.ask({ChromeRequest::Dispatch{{core::ScreenCommand::ActivateTab{.pane = active_pane, .tab = i}}}},
                                         cx);
                            }))
                        .on_mouse_down(kelv::MouseButton::right,
                                       cx.listener<kelv::MouseDownEvent>([active_pane, i](ChromeView& view,
                                                                                          const kelv::MouseDownEvent& e,
                                                                                          kelv::Window& window, Cx& cx) {
                                           window.stop_propagation();
                                           view.ask({ChromeRequest::ContextMenu{ContextMenuTarget::tab_at(active_pane, i),
                                                                                e.position}},
                                                    cx);
                                       }));
        if (active) body = std::move(body).aria_state("selected");
        if (width < 48) {
            body = std::move(body).justify_center();
        } else {
            body = std::move(body).pl(width < 90 ? 7 : 12);
        }
        if (width < 64 && n >= 2 && hovered) body = std::move(body).opacity(0);
        body = std::move(body).child(tab_icon(tab.location, palette));
        if (width >= 48) {
            body = std::move(body).child(kelv::div()
                                             .flex_1()
                                             .min_w(0)
                                             .overflow_hidden()
                                             .whitespace_nowrap()
                                             .text_size(12.5f)
                                             .font_weight(active ? kelv::FontWeight::medium : kelv::FontWeight::normal)
                                             .text_color(uikit::hsla(active ? palette.text : palette.text_secondary))
                                             .child(kelv::text(title)));
        }

        auto tab_row = kelv::div()
                           .relative_position()
                           .size_full()
                           .flex_row()
                           .items_center()
                           .gap(gap)
                           .pb(2)
                           .pr(width >= 48 ? gap : 0)
                           .child(std::move(body));
        if (hovered && n >= 2) {
            std::string label = core::fill_placeholders(core::ui_text(lang, core::text::close_named_tab), {{"name", title}});
            auto close = uikit::icon_button(
                {.on_click = uikit::click_handler([weak = cx.weak_entity(), active_pane, i](const kelv::ClickEvent&,
                                                                                            kelv::Window&, kelv::App& app) {
                     weak.update(app, [&](ChromeView& view, Cx& cx) {
                         view.ask({ChromeRequest::Dispatch{{core::ScreenCommand::CloseTab{.pane = active_pane, .tab = i}}}}, cx);
                     });
                 }),
                 .icon = "x",
                 .id = id + ":close",
                 .label = std::move(label),
                 .width = 18,
                 .height = 18,
                 .icon_size = 8.5f},
                palette);
            if (width >= 64) {
                tab_row = std::move(tab_row).child(std::move(close));
            } else {
                tab_row = std::move(tab_row).child(
                    kelv::div().absolute().inset(0).flex().items_center().justify_center().child(std::move(close)));
            }
        }

        auto tab_box = kelv::div().id(id).relative_position().w(width).h(32).flex_none();
        if (active) {
            tab_box = std::move(tab_box).child(active_tab_shape(palette));
        } else if (hovered) {
            tab_box = std::move(tab_box).child(
                kelv::div().absolute().top(1).right(2).bottom(4).left(2).rounded(8).bg(uikit::hsla(palette.hover)));
        }
        tab_box = std::move(tab_box).child(std::move(tab_row));
        if (separator) {
            tab_box = std::move(tab_box).child(
                kelv::div().absolute().right(0).bottom(3).w(1).h(15).bg(uikit::hsla(palette.border)));
        }
        tab_box = std::move(tab_box).on_hover(
            [weak = cx.weak_entity(), tab_id = tab.id](bool inside, kelv::Window&, kelv::App& app) {
                weak.update(app, [&](ChromeView& view, Cx& cx) {
                    if (inside) {
                        view.hovered_tab = tab_id;
                    } else if (view.hovered_tab == tab_id) {
                        view.hovered_tab.reset();
                    } else {
                        return;
                    }
                    cx.notify();
                });
            });
        if (std::optional<std::string> folder = drop_folder(tab.location)) {
            tab_box = attach_drop_target(std::move(tab_box), explorer, *folder, uikit::hsla(palette.accent_soft));
        }
        row = std::move(row).child(std::move(tab_box));
    }

    // Lays the tabs out for the real width one frame after a resize.
    auto probe = width_probe([cell = tab_strip_width] { return *cell; }, [cell = tab_strip_width](float w) { *cell = w; },
                             cx.weak_entity(), cx.app());

    auto new_tab = uikit::icon_button(
        {.on_click = uikit::click_handler([weak = cx.weak_entity()](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
             weak.update(app, [](ChromeView& view, Cx& cx) { view.ask({ChromeRequest::Dispatch{{core::ScreenCommand::NewTab{}}}}, cx); });
         }),
         .icon = "plus",
         .id = "tab:new",
         .label = std::string(core::ui_text(lang, core::text::new_tab)),
         .width = 28,
         .height = 26,
         .icon_size = 12},
        palette);

    (void)window;
    return kelv::div()
        .id("tabs")
        .role("tablist")
        .aria_label(std::string(core::ui_text(lang, core::text::browser_tabs)))
        .relative_position()
        .w_full()
        .h(40)
        .flex_none()
        .flex_row()
        .items_end()
        .bg(uikit::hsla(palette.chrome))
        .child(std::move(probe))
        .child(kelv::div().w(0).h(kelv::relative(1)).flex_none().window_drag_area())
        .child(std::move(row))
        .child(kelv::div().w(new_tab_slot).h(32).flex_none().flex().items_center().justify_center().pb(2).child(
            std::move(new_tab)))
        .child(kelv::div().flex_1().min_w(drag_area_minimum).h(kelv::relative(1)).window_drag_area());
}

} // namespace vorna::ui
