#include "ui/listing/hover_tile.h"

#include <algorithm>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "uikit/buttons.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/hover_preview.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/listing_rows.h"
#include "ui/listing/thumbnail_cell.h"
#include "ui/listing/tile_cells.h"
#include "ui/listing/video_durations.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

namespace {

constexpr float scrub_bar_height = 10;

// The view as the scrub drives it, for one update.
class ViewScrubTarget final : public HoverScrubTarget {
  public:
    ViewScrubTarget(ExplorerView& view, ExplorerView::Cx& cx) : view_(view), cx_(cx) {}
    core::HoverPreview& hover() override { return hover_state(view_).hover; }
    void begin_hover_preview(core::HoverCommand command) override { ui::begin_hover_preview(view_, std::move(command), cx_); }
    void seek_hover_preview(const core::QueuedHover& item) override {
        ui::seek_hover_preview(view_, item.path, item.duration_known, item.duration, cx_);
    }
    void start_hover_tick() override { ui::start_hover_tick(view_, cx_); }
    void redraw() override { cx_.notify(); }

  private:
    ExplorerView& view_;
    ExplorerView::Cx& cx_;
};

} // namespace

void press_hover_scrub_bar(ExplorerView& view, float x, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    ViewScrubTarget target(view, cx);
    hover_scrub_pressed(target, state.scrub_drag, state.seen->bar, x);
}

void hover_scrub_root_move(ExplorerView& view, const kelv::MouseMoveEvent& event, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    ViewScrubTarget target(view, cx);
    hover_scrub_pointer_moved(target, state.scrub_drag, state.seen->bar, event);
}

void hover_scrub_root_release(ExplorerView& view, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    ViewScrubTarget target(view, cx);
    hover_scrub_released(target, state.scrub_drag);
}

void scrub_hover_to_fraction(ExplorerView& view, double fraction, ExplorerView::Cx& cx) {
    core::HoverPreview& hover = hover_state(view).hover;
    if (!hover.active() || !hover.knows_length()) return;
    hover.held = true;
    begin_hover_preview(view, hover.scrub_to_fraction(fraction), cx);
    cx.notify();
}

void release_hover_scrub_bar(ExplorerView& view, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    ViewScrubTarget target(view, cx);
    end_hover_scrub(target, state.scrub_drag);
}

void open_from_hover_preview(ExplorerView& view, const std::string& path, ExplorerView::Cx& cx) {
    begin_hover_preview(view, hover_state(view).hover.forget_path(path), cx);
    apply_effect(view, core::ScreenEffect{core::ScreenEffect::OpenFile{path}}, cx);
    cx.notify();
}

namespace {

using Control = ListingRequest::HoverControl;

// A small control over the picture, asking the window while the listing lives.
kelv::AnyElement preview_control(std::string id, std::string glyph, std::string label, const uikit::Palette& palette,
                                 kelv::WeakEntity<PaneListingView> listing, Control control) {
    auto handler = std::make_shared<const std::function<void(const kelv::ClickEvent&, kelv::Window&, kelv::App&)>>(
        [listing = std::move(listing), control = std::move(control)](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
            listing.update(app, [&](PaneListingView&, PaneListingView::Cx& cx) { cx.emit(ListingRequest{control}); });
        });
    auto box = kelv::div()
                   .id(kelv::ElementId(std::move(id)))
                   .px(5)
                   .h(18)
                   .rounded(4)
                   .flex()
                   .items_center()
                   .text_size(11)
                   .bg(uikit::hsla(palette.background))
                   .text_color(uikit::hsla(palette.text))
                   .child(kelv::text(std::move(glyph)));
    return uikit::clickable(std::move(box), std::move(label), true, std::move(handler));
}

} // namespace

std::function<void(bool, kelv::Window&, kelv::App&)> hover_tile_handler(kelv::WeakEntity<PaneListingView> listing,
                                                                       const core::Entry& entry) {
    return [listing = std::move(listing), path = entry.path, modified = entry.modified](bool entered, kelv::Window&,
                                                                                        kelv::App& app) {
        listing.update(app, [&](PaneListingView&, PaneListingView::Cx& cx) {
            cx.emit(ListingRequest{ListingRequest::HoverTile{.path = path, .modified = modified, .entered = entered}});
        });
    };
}

std::optional<kelv::AnyElement> hover_tile_box(PaneListingView& self, const core::Entry& entry, float box_height,
                                               float icon_size, PaneListingView::Cx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    if (!in.hover) return std::nullopt;
    HoverPreviewState& state = *in.hover;
    const core::HoverPreview& hover = state.hover;
    if (!hover.active() || hover.path != entry.path) return std::nullopt;
    const uikit::Palette& palette = in.palette;
    kelv::Div box = tile_picture_frame(false, palette, box_height).id("thumb-preview").relative_position().w_full();
    if (state.image) {
        box = std::move(box).child(kelv::img(state.image).object_fit(kelv::ObjectFit::contain).size_full());
    } else if (std::optional<kelv::AnyElement> thumbnail = entry_thumbnail_cell(entry, false, 44, box_height - 2)) {
        box = std::move(box).child(std::move(*thumbnail));
    } else {
        box = std::move(box).child(entry_icon_element(entry, palette, icon_size, entry_tags(in, entry)));
    }
    // Built with every frame that shows the tile: frames without it end the hover.
    state.seen->built_in_frame = in.frame;
    auto controls = kelv::div().absolute().top(4).right(4).flex().gap(3);
    const kelv::WeakEntity<PaneListingView> weak = cx.weak_entity();
    if (hover.knows_length()) {
        controls = std::move(controls)
                       .child(preview_control("thumb-back", "-10", "-10 s", palette, weak,
                                              Control{.kind = Control::Kind::back, .path = entry.path}))
                       .child(preview_control("thumb-forward", "+10", "+10 s", palette, weak,
                                              Control{.kind = Control::Kind::forward, .path = entry.path}));
    }
    controls = std::move(controls).child(preview_control("thumb-open", "\u2197",
                                                         std::string(core::ui_text(in.language, core::text::open)),
                                                         palette, weak, Control{.kind = Control::Kind::open, .path = entry.path}));
    box = std::move(box).child(std::move(controls));
    if (hover.knows_length()) {
        const float progress = static_cast<float>(std::clamp(hover.position / hover.duration, 0.0, 1.0));
        const kelv::Hsla track = uikit::hsla(palette.separator);
        const kelv::Hsla fill = uikit::hsla(palette.accent);
        auto bar = kelv::canvas([seen = state.seen, progress, track, fill](kelv::Bounds b, kelv::CanvasPainter& p) {
                       seen->bar = HoverPreviewBounds{.left = b.left(), .width = b.size.width};
                       const float y = b.bottom() - 4;
                       p.fill_rect(kelv::Bounds{{b.left(), y}, {b.size.width, 4}}, track);
                       p.fill_rect(kelv::Bounds{{b.left(), y}, {b.size.width * progress, 4}}, fill);
                   })
                       .id("thumb-scrub")
                       .role("slider")
                       .aria_label(video_duration_text(hover.position))
                       .absolute()
                       .left(0)
                       .right(0)
                       .bottom(0)
                       .h(scrub_bar_height)
                       .on_mouse_down(kelv::MouseButton::left,
                                      [weak, path = entry.path](const kelv::MouseDownEvent& e, kelv::Window& window,
                                                                kelv::App& app) {
                                          window.stop_propagation();
                                          weak.update(app, [&](PaneListingView&, PaneListingView::Cx& cx) {
                                              cx.emit(ListingRequest{Control{.kind = Control::Kind::scrub, .path = path, .x = e.position.x}});
                                          });
                                      });
        box = std::move(box).child(std::move(bar));
    }
    return kelv::AnyElement(std::move(box));
}

} // namespace vorna::ui
