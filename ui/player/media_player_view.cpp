// How the player draws itself and takes its input: the stage (video only),
// the seek bar, the control row, the moment line and the failure line, with
// the ids scenarios find and the names screen readers read.
#include <cmath>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/element_host.h"
#include "kelv/window/window.h"
#include "ui/listing/player_keys.h"
#include "ui/player/media_player.h"
#include "ui/player/media_player_labels.h"
#include "uikit/buttons.h"
#include "uikit/icons.h"

namespace vorna::ui {
namespace {

// Writes the seek bar's place into the player's cell at every layout, so
// that clicks and scripted seeks turn window pixels into fractions.
class SeekBarProbe : public kelv::Element {
public:
    explicit SeekBarProbe(std::shared_ptr<SeekBarCell> cell) : cell_(std::move(cell)) {}
    void after_layout(kelv::ElementHost&) override {
        cell_->x = bounds.origin.x;
        cell_->width = bounds.size.width;
    }

private:
    std::shared_ptr<SeekBarCell> cell_;
};

core::PlayerCommand core_command(PlayerCommand::Kind kind) { return static_cast<core::PlayerCommand>(kind); }

constexpr double accessible_skip_seconds = 10;

} // namespace

kelv::AnyElement MediaPlayer::control_button(std::string id, std::string icon, double value, std::string tooltip,
                                             core::PlayerCommand command, Cx& cx) {
    const bool hovered = hovered_control == id;
    auto holder = kelv::div().relative_position().flex_none().on_hover(
        [weak = cx.weak_entity(), id](bool inside, kelv::Window&, kelv::App& app) {
            weak.update(app, [&](MediaPlayer& player, Cx& cx) {
                if (inside) {
                    player.hovered_control = id;
                } else if (player.hovered_control == id) {
                    player.hovered_control.clear();
                } else {
                    return;
                }
                cx.notify();
            });
        });
    holder = std::move(holder).child(uikit::icon_button(
        {.on_click = uikit::click_handler([weak = cx.weak_entity(), command, value](const kelv::ClickEvent&, kelv::Window&,
                                                                                    kelv::App& app) {
             weak.update(app, [&](MediaPlayer& player, Cx& cx) { player.run_command(command, value, cx); });
         }),
         .icon = std::move(icon),
         .id = id,
         .label = tooltip,
         .width = 30,
         .height = 28,
         .icon_size = 15,
         .color = palette.text},
        palette));
    if (!hovered) return holder;
    // The tooltip floats above the button, over the seek bar drawn before it.
    return std::move(holder).child(kelv::div()
                                       .id(id + "-tooltip")
                                       .role("tooltip")
                                       .aria_label(tooltip)
                                       .absolute()
                                       .left(0)
                                       .top(-28)
                                       .h(22)
                                       .px(7)
                                       .rounded(5)
                                       .flex()
                                       .items_center()
                                       .bg(uikit::hsla(palette.elevated))
                                       .border(1)
                                       .border_color(uikit::hsla(palette.border))
                                       .text_size(11)
                                       .text_color(uikit::hsla(palette.text))
                                       .whitespace_nowrap()
                                       .child(kelv::text(std::move(tooltip))));
}

kelv::AnyElement MediaPlayer::render(kelv::Window&, Cx& cx) {
    const MediaPlayerLabels labels = media_time_label(core, kind, language);
    auto root = kelv::div()
                    .id("player")
                    .role("group")
                    .aria_label(labels.group)
                    .flex_col()
                    .gap(6)
                    .w_full()
                    .flex_none()
                    .p(8)
                    .track_focus(focus)
                    .on_key_down(cx.listener<kelv::KeyDownEvent>(
                        [](MediaPlayer& player, const kelv::KeyDownEvent& event, kelv::Window& window, Cx& cx) {
                            const kelv::Modifiers& held = event.keystroke.modifiers;
                            const bool modifiers = held.control || held.alt || held.shift || held.platform;
                            const std::optional<PlayerCommand> command =
                                media_player_key_action(event.keystroke.key, modifiers);
                            if (!command) return;
                            player.apply_command(core_command(command->kind), command->number, cx);
                            window.stop_propagation();
                        }));
    if (labels.is_video) {
        auto stage = kelv::div()
                         .id("player-stage")
                         .w_full()
                         .h(stage_height)
                         .flex_none()
                         .bg(uikit::hsla({0, 0, 0, 1}))
                         .rounded(12)
                         .overflow_hidden()
                         .flex_row()
                         .items_center()
                         .justify_center();
        if (picture_image)
            stage = std::move(stage).child(kelv::img(picture_image).image_filter(kelv::ImageFilter::bilinear).size_full());
        else
            stage = std::move(stage).child(uikit::icon("play", 28, palette.text_faint));
        root = std::move(root).child(std::move(stage));
    }

    auto track = kelv::div().w_full().h(4).rounded(2).bg(uikit::hsla(palette.muted)).overflow_hidden().relative_position();
    if (labels.moment_band) {
        const auto [from, to] = *labels.moment_band;
        track = std::move(track).child(kelv::div()
                                           .absolute()
                                           .top(0)
                                           .bottom(0)
                                           .left(kelv::relative(from))
                                           .w(kelv::relative(std::max(to - from, 0.0f)))
                                           .bg(uikit::hsla(palette.accent_soft)));
    }
    if (labels.fraction) {
        track = std::move(track).child(
            kelv::div().absolute().top(0).bottom(0).left(0).w(kelv::relative(*labels.fraction)).bg(uikit::hsla(palette.accent)));
    }
    auto probe = SeekBarProbe(seek_bar);
    probe.style.position = kelv::Position::absolute;
    probe.style.width = kelv::relative(1);
    probe.style.height = kelv::relative(1);
    // An assistive program's increment and decrement skip as the back and forward buttons do.
    const kelv::Listener<kelv::AccessibleStepEvent> accessible_step = cx.listener<kelv::AccessibleStepEvent>(
        [](MediaPlayer& player, const kelv::AccessibleStepEvent& e, kelv::Window&, Cx& cx) {
            player.apply_command(core::PlayerCommand::Skip, accessible_skip_seconds * e.steps, cx);
        });
    auto seek = kelv::div()
                    .id("player-seek")
                    .role("slider")
                    .aria_label(labels.seek)
                    .aria_value(labels.value)
                    .on_accessible_increment(accessible_step)
                    .on_accessible_decrement(accessible_step);
    // The span is known once the engine told the length.
    if (core.duration && std::isfinite(*core.duration) && *core.duration > 0)
        seek = std::move(seek).aria_range(0, *core.duration, accessible_skip_seconds);
    seek = std::move(seek)
                    .w_full()
                    .h(14)
                    .flex_none()
                    .flex_row()
                    .items_center()
                    .relative_position()
                    .cursor_pointer()
                    .on_mouse_down(kelv::MouseButton::left,
                                   cx.listener<kelv::MouseDownEvent>([](MediaPlayer& player, const kelv::MouseDownEvent& event,
                                                                        kelv::Window& window, Cx& cx) {
                                       player.focus.focus(window);
                                       const SeekBarCell bar = *player.seek_bar;
                                       if (!(bar.width > 0)) return;
                                       const float fraction = (event.position.x - bar.x) / bar.width;
                                       player.apply_command(core::PlayerCommand::SeekFraction,
                                                            static_cast<double>(fraction), cx);
                                   }))
                    .child(std::move(probe))
                    .child(std::move(track));
    root = std::move(root).child(std::move(seek));

    const bool playing = labels.playing;
    auto controls =
        kelv::div()
            .flex_row()
            .gap(2)
            .items_center()
            .child(control_button("player-restart", "skip-back", 0, labels.restart, core::PlayerCommand::Restart, cx))
            .child(control_button("player-back", "rewind", -10, labels.back, core::PlayerCommand::Skip, cx))
            .child(control_button("player-toggle", playing ? "pause" : "play", 0, labels.toggle,
                                  core::PlayerCommand::Toggle, cx))
            .child(control_button("player-forward", "fast-forward", 10, labels.forward, core::PlayerCommand::Skip, cx))
            .child(kelv::div().flex_1())
            .child(kelv::div()
                       .id("player-position")
                       .aria_label(labels.value)
                       .text_size(11)
                       .text_color(uikit::hsla(palette.text_secondary))
                       .flex_none()
                       .child(kelv::text(labels.value)));
    root = std::move(root).child(std::move(controls));
    if (labels.moment_label) {
        root = std::move(root).child(kelv::div()
                                         .id("player-moment")
                                         .text_size(11)
                                         .text_color(uikit::hsla(palette.text_faint))
                                         .child(kelv::text(*labels.moment_label)));
    }
    if (sound_off) {
        std::string text(core::ui_text(language, core::text::sound_off_no_device));
        root = std::move(root).child(kelv::div()
                                         .id("player-sound-off")
                                         .role("status")
                                         .aria_label(text)
                                         .text_size(11)
                                         .text_color(uikit::hsla(palette.text_secondary))
                                         .child(kelv::text(std::move(text))));
    }
    if (labels.failure_text) {
        root = std::move(root).child(kelv::div()
                                         .id("player-failure")
                                         .role("alert")
                                         .aria_label(*labels.failure_text)
                                         .text_size(11)
                                         .text_color(uikit::hsla(palette.danger))
                                         .child(kelv::text(*labels.failure_text)));
    }
    return root;
}

} // namespace vorna::ui
