#include "kelv/element/text_input.h"

#include <cairo.h>

#include "kelv/app/app.h"
#include "kelv/element/word_boundary.h"
#include "kelv/layout/layout_context.h"
#include "kelv/paint/paint_context.h"
#include "kelv/window/window.h"

namespace kelv {

namespace {

size_t prev_char(const std::string& s, size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) --i;
    return i;
}

size_t next_char(const std::string& s, size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) ++i;
    return i;
}

size_t char_count(std::string_view s, size_t end) {
    size_t n = 0;
    for (size_t i = 0; i < end && i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) ++n;
    return n;
}

const char* const kBullet = "\xe2\x80\xa2";  // U+2022

size_t masked_index(const std::string& text, size_t text_index) { return char_count(text, text_index) * 3; }

// Pasted text goes into one line: each line break becomes a space.
std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    }
    return out;
}

// The platform's input-method handler for one text input.
class InputHandler : public TextInputHandler {
public:
    explicit InputHandler(std::weak_ptr<TextInputState> s, Window* w) : state_(std::move(s)), window_(w) {}
    std::optional<TextRange> selected_text_range() override {
        auto s = state_.lock();
        return s ? std::optional(s->selection()) : std::nullopt;
    }
    std::optional<TextRange> marked_text_range() override {
        auto s = state_.lock();
        return s ? s->marked : std::nullopt;
    }
    std::optional<std::string> text_for_range(TextRange r) override {
        auto s = state_.lock();
        if (!s || r.end > s->text.size() || r.start > r.end) return std::nullopt;
        return s->text.substr(r.start, r.end - r.start);
    }
    void replace_text_in_range(std::optional<TextRange> range, std::string_view text) override {
        auto s = state_.lock();
        if (!s) return;
        TextRange r = range ? *range : (s->marked ? *s->marked : s->selection());
        s->marked.reset();
        s->replace(r, text);
        window_->refresh();
    }
    void replace_and_mark_text_in_range(std::optional<TextRange> range, std::string_view text,
                                        std::optional<TextRange> selection) override {
        auto s = state_.lock();
        if (!s) return;
        TextRange r = range ? *range : (s->marked ? *s->marked : s->selection());
        s->replace(r, text);
        s->marked = text.empty() ? std::nullopt : std::optional(TextRange{r.start, r.start + text.size()});
        if (selection) s->anchor = s->head = std::min(s->text.size(), r.start + selection->end);
        window_->refresh();
    }
    void unmark_text() override {
        if (auto s = state_.lock()) s->marked.reset();
    }
    std::optional<Bounds> bounds_for_range(TextRange range) override {
        auto s = state_.lock();
        return s ? s->bounds_for_range(range) : std::nullopt;
    }

private:
    std::weak_ptr<TextInputState> state_;
    Window* window_;
};

}  // namespace

std::optional<Bounds> TextInputState::bounds_for_range(TextRange range) const {
    if (!layout || range.start > range.end || range.end > text.size()) return std::nullopt;
    auto index = [&](size_t i) { return masked ? masked_index(text, i) : i; };
    Bounds a = layout->caret_bounds(text.empty() ? 0 : index(range.start));
    Bounds b = layout->caret_bounds(text.empty() ? 0 : index(range.end));
    Bounds out{layout_origin + a.origin, {b.origin.x - a.origin.x + b.size.width, std::max(a.size.height, b.size.height)}};
    return out;
}

void TextInputState::replace(TextRange range, std::string_view replacement) {
    range.end = std::min(range.end, text.size());
    range.start = std::min(range.start, range.end);
    text.replace(range.start, range.end - range.start, replacement);
    anchor = head = range.start + replacement.size();
    if (on_change) on_change(text);
}

void TextInputHandle::set_text(std::string text) {
    state_->text = std::move(text);
    state_->anchor = state_->head = state_->text.size();
    state_->marked.reset();
}

void TextInputHandle::select_all() {
    state_->anchor = 0;
    state_->head = state_->text.size();
}

TextInput::TextInput(TextInputHandle handle) : state(handle.state()) {
    auto& i = interact();
    i.focus = state->focus;
    i.tab_index = 0;
    style.cursor = CursorStyle::ibeam;
    accessibility = std::make_unique<Accessibility>(Accessibility{"textbox", "", state->text, {}});
    std::weak_ptr<TextInputState> weak = state;
    i.key_down.emplace_back(DispatchPhase::bubble, [weak](const KeyDownEvent& e, Window& w, App& app) {
        auto s = weak.lock();
        if (!s || !s->focus.is_focused(w)) return;
        const auto& k = e.keystroke;
        const auto& m = k.modifiers;
        bool handled = true;
        auto move = [&](size_t to) {
            s->head = to;
            if (!m.shift) s->anchor = to;
        };
        bool word = m.control && !s->masked;
        auto clipboard_text = [&]() -> std::optional<std::string> {
            auto item = app.platform().read_from_clipboard();
            return item ? item->text() : std::nullopt;
        };
        auto copy_selection = [&] {
            auto sel = s->selection();
            if (!sel.empty()) app.platform().write_to_clipboard(ClipboardItem::text(s->text.substr(sel.start, sel.end - sel.start)));
        };
        bool command = m.control || m.platform;
        if (k.key == "backspace") {
            auto sel = s->selection();
            if (sel.empty()) sel.start = word ? previous_word_start(s->text, sel.end) : prev_char(s->text, sel.end);
            s->replace(sel, "");
        } else if (k.key == "delete" && m.shift && !command) {
            // Cut.
            if (!s->masked) {
                copy_selection();
                s->replace(s->selection(), "");
            }
        } else if (k.key == "delete") {
            auto sel = s->selection();
            if (sel.empty()) sel.end = word ? next_word_end(s->text, sel.start) : next_char(s->text, sel.start);
            s->replace(sel, "");
        } else if (k.key == "left") {
            auto sel = s->selection();
            if (m.control) move(s->masked ? 0 : previous_word_start(s->text, s->head));
            else move(!m.shift && !sel.empty() ? sel.start : prev_char(s->text, s->head));
        } else if (k.key == "right") {
            auto sel = s->selection();
            if (m.control) move(s->masked ? s->text.size() : next_word_end(s->text, s->head));
            else move(!m.shift && !sel.empty() ? sel.end : next_char(s->text, s->head));
        } else if (k.key == "home") {
            move(0);
        } else if (k.key == "end") {
            move(s->text.size());
        } else if (command && !m.shift && k.key == "a") {
            s->anchor = 0;
            s->head = s->text.size();
        } else if ((command && !m.shift && (k.key == "c" || k.key == "x")) || (m.control && k.key == "insert")) {
            // A masked input keeps its text off the clipboard.
            if (!s->masked) {
                copy_selection();
                if (k.key == "x") s->replace(s->selection(), "");
            }
        } else if ((command && !m.shift && k.key == "v") || (m.shift && !command && k.key == "insert")) {
            if (auto pasted = clipboard_text()) s->replace(s->selection(), one_line(*pasted));
        } else if (k.key == "enter") {
            if (s->on_submit) s->on_submit(s->text);
        } else if (k.key_char && !m.control && !m.alt && !m.platform && !k.key_char->empty() &&
                   static_cast<unsigned char>((*k.key_char)[0]) >= 0x20) {
            s->replace(s->selection(), *k.key_char);
        } else {
            handled = false;
        }
        if (handled) {
            w.stop_propagation();
            w.refresh();
        }
    });
    i.mouse_down.emplace_back(DispatchPhase::bubble, [this_state = weak](const MouseDownEvent& e, Window& w, App&) {
        auto s = this_state.lock();
        if (!s) return;
        // Find the element drawing this state to map the position to a text offset.
        for (auto& hb : w.hitboxes()) {
            auto* input = dynamic_cast<TextInput*>(hb.element);
            if (!input || input->state != s || !input->shaped) continue;
            Bounds box = input->text_origin_box();
            size_t display = input->shaped->index_for_position(e.position - box.origin);
            size_t at = input->to_text_index(display);
            s->head = at;
            if (!e.modifiers.shift) s->anchor = at;
            if (e.click_count >= 2) {
                s->anchor = 0;
                s->head = s->text.size();
            }
            w.refresh();
            break;
        }
    });
}

std::string TextInput::display_text() const {
    if (!masked) return state->text;
    std::string out;
    for (size_t n = char_count(state->text, state->text.size()); n > 0; --n) out += kBullet;
    return out;
}

size_t TextInput::to_display_index(size_t text_index) const {
    return masked ? masked_index(state->text, text_index) : text_index;
}

size_t TextInput::to_text_index(size_t display_index) const {
    if (!masked) return std::min(display_index, state->text.size());
    size_t chars = display_index / 3, i = 0;
    while (chars-- > 0 && i < state->text.size()) i = next_char(state->text, i);
    return i;
}

Size TextInput::measure(std::optional<float>, LayoutContext& cx) {
    auto font = LayoutContext::font_for(resolved_text);
    auto layout = cx.text().layout("Ag", font, TextOptions{.wrap = false});
    return {0, layout->size().height};
}

std::optional<float> TextInput::baseline(LayoutContext& cx) {
    auto layout = cx.text().layout("Ag", LayoutContext::font_for(resolved_text), TextOptions{.wrap = false});
    Bounds box = text_origin_box();
    return box.origin.y - bounds.origin.y + (box.size.height - layout->size().height) / 2 + layout->baseline();
}

Bounds TextInput::text_origin_box() const {
    float l = style.padding.left.resolve(std::nullopt).value_or(0) + style.border_widths.left;
    float t = style.padding.top.resolve(std::nullopt).value_or(0) + style.border_widths.top;
    float r = style.padding.right.resolve(std::nullopt).value_or(0) + style.border_widths.right;
    float b = style.padding.bottom.resolve(std::nullopt).value_or(0) + style.border_widths.bottom;
    return {bounds.origin + Point{l, t}, {bounds.size.width - l - r, bounds.size.height - t - b}};
}

void TextInput::after_layout(Window& window) {
    bool focused = state->focus.is_focused(window);
    if (focused != state->was_focused) {
        state->was_focused = focused;
        if (focused) window.set_text_input_handler(std::make_unique<InputHandler>(state, &window));
        else (void)window.platform_window().take_input_handler();
        state->reported_caret.reset();
        if (state->on_focus_change) state->on_focus_change(focused);
    }
    // Shaped here rather than in paint, so that the caret's place is known to the platform
    // (the input method's candidate window) and to the handler before anything is drawn.
    Bounds box = text_origin_box();
    std::string shown = display_text();
    shaped = window.app().text_system().layout(shown.empty() ? placeholder_text : shown,
                                                LayoutContext::font_for(resolved_text), TextOptions{.wrap = false});
    state->layout = shaped;
    state->layout_origin = {box.origin.x, box.origin.y + (box.size.height - shaped->size().height) / 2};
    state->masked = masked;
    if (focused) {
        auto caret = state->bounds_for_range({state->head, state->head});
        if (caret && caret != state->reported_caret) {
            window.platform_window().update_ime_position(*caret);
            state->reported_caret = caret;
        }
    }
}

void TextInput::paint_content(PaintContext& cx) {
    if (!shaped) return;
    cairo_t* cr = cx.cairo();
    Bounds box = text_origin_box();
    bool empty = state->text.empty();
    cairo_save(cr);
    cairo_rectangle(cr, box.origin.x, box.origin.y, box.size.width, box.size.height);
    cairo_clip(cr);
    Point origin = state->layout_origin;
    auto sel = state->selection();
    if (!empty && !sel.empty() && state->was_focused) {
        Bounds a = shaped->caret_bounds(to_display_index(sel.start));
        Bounds b = shaped->caret_bounds(to_display_index(sel.end));
        auto c = selection_color.to_rgba();
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_rectangle(cr, origin.x + a.origin.x, origin.y, b.origin.x - a.origin.x, shaped->size().height);
        cairo_fill(cr);
    }
    shaped->paint(cr, origin, (empty ? placeholder_color : resolved_text.color.value_or(black())).to_rgba());
    if (state->was_focused) {
        Bounds caret = empty ? Bounds{{0, 0}, {1, shaped->size().height}} : shaped->caret_bounds(to_display_index(state->head));
        auto c = resolved_text.color.value_or(black()).to_rgba();
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_rectangle(cr, origin.x + caret.origin.x, origin.y + caret.origin.y, 1, caret.size.height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

TextInput text_input(TextInputHandle handle) { return TextInput(std::move(handle)); }

}  // namespace kelv
