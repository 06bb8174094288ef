#include "kelv/element/text_input.h"

#include <cairo.h>

#include <algorithm>

#include "kelv/element/element_host.h"
#include "kelv/element/paint_signature.h"
#include "kelv/element/word_boundary.h"
#include "base/utf8.h"
#include "kelv/layout/layout_context.h"
#include "kelv/paint/paint_context.h"
#include "kelv/paint/theme.h"

namespace kelv {

namespace {

size_t char_count(std::string_view s, size_t end) { return vorna::base::char_count(s.substr(0, std::min(end, s.size()))); }

const char* const kBullet = "\xe2\x80\xa2";  // U+2022

size_t masked_index(const std::string& text, size_t text_index) { return char_count(text, text_index) * 3; }

// The text as an escaping input draws it, and offsets between the two.
std::string escaped_text(const std::string& text) {
    std::string drawn;
    for (size_t at = 0; at < text.size();) {
        vorna::base::DrawnPiece piece = vorna::base::visible_piece(text, at);
        drawn += piece.drawn;
        at += piece.length;
    }
    return drawn;
}

size_t escaped_index(const std::string& text, size_t text_index) {
    size_t drawn = 0;
    for (size_t at = 0; at < text.size() && at < text_index;) {
        vorna::base::DrawnPiece piece = vorna::base::visible_piece(text, at);
        drawn += piece.drawn.size();
        at += piece.length;
    }
    return drawn;
}

// A place inside a drawn escape goes to the nearer end of its character.
size_t escaped_text_index(const std::string& text, size_t display_index) {
    size_t drawn = 0;
    for (size_t at = 0; at < text.size();) {
        vorna::base::DrawnPiece piece = vorna::base::visible_piece(text, at);
        if (drawn + piece.drawn.size() > display_index)
            return (display_index - drawn) * 2 > piece.drawn.size() ? at + piece.length : at;
        drawn += piece.drawn.size();
        at += piece.length;
    }
    return text.size();
}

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
    explicit InputHandler(std::weak_ptr<TextInputState> s, ElementHost* host) : state_(std::move(s)), host_(host) {}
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
        // Committing a composition completes the undo step its start opened.
        bool committing = s->marked.has_value();
        s->marked.reset();
        s->replace(r, text, host_->window(), committing);
        // Text typed through an input method hides the pointer as typed keys
        // do; an empty replacement only drops a composition.
        if (!text.empty()) host_->hide_cursor_until_mouse_moves();
        host_->refresh();
    }
    void replace_and_mark_text_in_range(std::optional<TextRange> range, std::string_view text,
                                        std::optional<TextRange> selection) override {
        auto s = state_.lock();
        if (!s) return;
        TextRange r = range ? *range : (s->marked ? *s->marked : s->selection());
        r.end = std::min(r.end, s->text.size());
        r.start = std::min(r.start, r.end);
        // The composition replaces itself in place; its start opens one undo step.
        if (!s->marked) {
            s->open_undo_step();
            s->typing = true;
            host_->hide_cursor_until_mouse_moves();
        }
        s->text.replace(r.start, r.end - r.start, text);
        s->anchor = s->head = r.start + text.size();
        s->marked = text.empty() ? std::nullopt : std::optional(TextRange{r.start, r.start + text.size()});
        if (selection) s->anchor = s->head = std::min(s->text.size(), r.start + selection->end);
        host_->refresh();
    }
    void unmark_text() override {
        if (auto s = state_.lock()) {
            s->marked.reset();
            host_->refresh();
        }
    }
    std::optional<Bounds> bounds_for_range(TextRange range) override {
        auto s = state_.lock();
        return s ? s->bounds_for_range(range) : std::nullopt;
    }

private:
    std::weak_ptr<TextInputState> state_;
    ElementHost* host_;
};

}  // namespace

std::optional<Bounds> TextInputState::bounds_for_range(TextRange range) const {
    if (!layout || range.start > range.end || range.end > text.size()) return std::nullopt;
    auto index = [&](size_t i) { return masked ? masked_index(text, i) : escaped ? escaped_index(text, i) : i; };
    Bounds a = layout->caret_bounds(text.empty() ? 0 : index(range.start));
    Bounds b = layout->caret_bounds(text.empty() ? 0 : index(range.end));
    Bounds out{layout_origin + a.origin, {b.origin.x - a.origin.x + b.size.width, std::max(a.size.height, b.size.height)}};
    return out;
}

void TextInputState::open_undo_step() {
    constexpr size_t kUndoSteps = 100;
    undo_stack.push_back({text, anchor, head});
    if (undo_stack.size() > kUndoSteps) undo_stack.erase(undo_stack.begin());
    redo_stack.clear();
}

void TextInputState::replace(TextRange range, std::string_view replacement, Window& window, bool typed) {
    range.end = std::min(range.end, text.size());
    range.start = std::min(range.start, range.end);
    if (range.empty() && replacement.empty()) return;
    if (!(typed && typing)) open_undo_step();
    typing = typed;
    redo_stack.clear();
    text.replace(range.start, range.end - range.start, replacement);
    anchor = head = range.start + replacement.size();
    if (on_change) on_change(text, window, element_host(window).app());
}

namespace {

// Undo and redo are one step in opposite directions: the current text goes onto
// `to`, the newest step of `from` becomes the text.
bool step_between(TextInputState& s, std::vector<TextInputState::Snapshot>& from,
                  std::vector<TextInputState::Snapshot>& to, Window& window) {
    if (from.empty()) return false;
    to.push_back({s.text, s.anchor, s.head});
    auto step = std::move(from.back());
    from.pop_back();
    s.text = std::move(step.text);
    s.anchor = step.anchor;
    s.head = step.head;
    s.typing = false;
    s.marked.reset();
    if (s.on_change) s.on_change(s.text, window, element_host(window).app());
    return true;
}

}  // namespace

bool TextInputState::undo(Window& window) { return step_between(*this, undo_stack, redo_stack, window); }

bool TextInputState::redo(Window& window) { return step_between(*this, redo_stack, undo_stack, window); }

void TextInputHandle::set_text(std::string text) {
    state_->text = std::move(text);
    state_->anchor = state_->head = state_->text.size();
    state_->marked.reset();
    state_->undo_stack.clear();
    state_->redo_stack.clear();
}

void TextInputHandle::select_all() {
    state_->anchor = 0;
    state_->head = state_->text.size();
}

namespace {

namespace act = text_input_actions;

// The editing steps behind the actions. Each runs on the focused input's state.
void move_to(TextInputState& s, size_t to, bool extend) {
    s.head = to;
    if (!extend) s.anchor = to;
    s.typing = false;
}

// Moves by a character; without shift a selection collapses to its near edge.
void move_by_character(TextInputState& s, bool forward, bool extend) {
    auto sel = s.selection();
    if (!extend && !sel.empty()) return move_to(s, forward ? sel.end : sel.start, false);
    move_to(s, forward ? vorna::base::next_grapheme_boundary(s.text, s.head) : vorna::base::previous_grapheme_boundary(s.text, s.head), extend);
}

// A masked input has no words to reveal: word moves go to the ends.
void move_by_word(TextInputState& s, bool forward, bool extend) {
    size_t to = s.masked ? (forward ? s.text.size() : 0)
                         : (forward ? next_word_end(s.text, s.head) : previous_word_start(s.text, s.head));
    move_to(s, to, extend);
}

void delete_backward(TextInputState& s, bool word, Window& w) {
    auto sel = s.selection();
    if (sel.empty()) sel.start = word && !s.masked ? previous_word_start(s.text, sel.end) : vorna::base::previous_grapheme_boundary(s.text, sel.end);
    s.replace(sel, "", w);
}

void delete_forward(TextInputState& s, bool word, Window& w) {
    auto sel = s.selection();
    if (sel.empty()) sel.end = word && !s.masked ? next_word_end(s.text, sel.start) : vorna::base::next_grapheme_boundary(s.text, sel.start);
    s.replace(sel, "", w);
}

// A masked input keeps its text off the clipboard.
void copy_selection(TextInputState& s, Window& w) {
    auto sel = s.selection();
    if (s.masked || sel.empty()) return;
    element_host(w).write_to_clipboard(ClipboardItem::text(s.text.substr(sel.start, sel.end - sel.start)));
}

void cut_selection(TextInputState& s, Window& w) {
    if (s.masked) return;
    copy_selection(s, w);
    s.replace(s.selection(), "", w);
}

void paste(TextInputState& s, Window& w) {
    auto item = element_host(w).read_from_clipboard();
    auto text = item ? item->text() : std::nullopt;
    if (text) s.replace(s.selection(), one_line(*text), w);
}

// Adds a handler for action A that runs `step` on the focused input and redraws.
template <class A, class Step>
void on_edit(Interactivity& i, const std::weak_ptr<TextInputState>& weak, Step step) {
    i.actions.emplace_back(typeid(A), [weak, step](const Action&, Window& w, App& app) {
        auto s = weak.lock();
        if (!s || !s->focus.is_focused(w)) return;
        step(*s, w, app);
        element_host(w).refresh();
    });
}

void add_editing_actions(Interactivity& i, const std::weak_ptr<TextInputState>& weak) {
    using S = TextInputState;
    on_edit<act::MoveLeft>(i, weak, [](S& s, Window&, App&) { move_by_character(s, false, false); });
    on_edit<act::MoveRight>(i, weak, [](S& s, Window&, App&) { move_by_character(s, true, false); });
    on_edit<act::SelectLeft>(i, weak, [](S& s, Window&, App&) { move_by_character(s, false, true); });
    on_edit<act::SelectRight>(i, weak, [](S& s, Window&, App&) { move_by_character(s, true, true); });
    on_edit<act::WordLeft>(i, weak, [](S& s, Window&, App&) { move_by_word(s, false, false); });
    on_edit<act::WordRight>(i, weak, [](S& s, Window&, App&) { move_by_word(s, true, false); });
    on_edit<act::SelectWordLeft>(i, weak, [](S& s, Window&, App&) { move_by_word(s, false, true); });
    on_edit<act::SelectWordRight>(i, weak, [](S& s, Window&, App&) { move_by_word(s, true, true); });
    on_edit<act::Home>(i, weak, [](S& s, Window&, App&) { move_to(s, 0, false); });
    on_edit<act::End>(i, weak, [](S& s, Window&, App&) { move_to(s, s.text.size(), false); });
    on_edit<act::SelectHome>(i, weak, [](S& s, Window&, App&) { move_to(s, 0, true); });
    on_edit<act::SelectEnd>(i, weak, [](S& s, Window&, App&) { move_to(s, s.text.size(), true); });
    on_edit<act::SelectAll>(i, weak, [](S& s, Window&, App&) {
        s.anchor = 0;
        move_to(s, s.text.size(), true);
    });
    on_edit<act::Backspace>(i, weak, [](S& s, Window& w, App&) { delete_backward(s, false, w); });
    on_edit<act::Delete>(i, weak, [](S& s, Window& w, App&) { delete_forward(s, false, w); });
    on_edit<act::DeleteWordLeft>(i, weak, [](S& s, Window& w, App&) { delete_backward(s, true, w); });
    on_edit<act::DeleteWordRight>(i, weak, [](S& s, Window& w, App&) { delete_forward(s, true, w); });
    on_edit<act::Copy>(i, weak, [](S& s, Window& w, App&) { copy_selection(s, w); });
    on_edit<act::Cut>(i, weak, [](S& s, Window& w, App&) { cut_selection(s, w); });
    on_edit<act::Paste>(i, weak, [](S& s, Window& w, App&) { paste(s, w); });
    on_edit<act::Undo>(i, weak, [](S& s, Window& w, App&) { s.undo(w); });
    on_edit<act::Redo>(i, weak, [](S& s, Window& w, App&) { s.redo(w); });
    // Enter while an input method is composing belongs to the composition: the
    // field submits only what has been committed.
    on_edit<act::Submit>(i, weak, [](S& s, Window& w, App& app) {
        if (s.on_submit && !s.marked) s.on_submit(s.text, w, app);
    });
}

}  // namespace

std::optional<uint64_t> TextInput::content_signature() const {
    PaintSignature sig;
    sig.add(std::string_view(state->text)).add(std::string_view(placeholder_text)).add(resolved_text);
    sig.add(uint64_t(state->anchor)).add(uint64_t(state->head)).add(state->was_focused).add(masked).add(escaped);
    sig.add(uint64_t(state->marked ? state->marked->start + 1 : 0)).add(uint64_t(state->marked ? state->marked->end : 0));
    return sig.add(placeholder_color).add(selection_color).add(caret_color).value();
}

TextInput::TextInput(TextInputHandle handle) : state(handle.state()) {
    auto& i = interact();
    i.focus = state->focus;
    i.tab_index = 0;
    style.cursor = CursorStyle::ibeam;
    accessibility = std::make_unique<Accessibility>(Accessibility{"textbox", "", state->text, {}});
    i.key_context = "TextInput";
    std::weak_ptr<TextInputState> weak = state;
    add_editing_actions(i, weak);
    // Typed text; editing keys arrive as actions before this runs.
    i.key_down.emplace_back(DispatchPhase::bubble, [weak](const KeyDownEvent& e, Window& w, App&) {
        auto s = weak.lock();
        if (!s || !s->focus.is_focused(w)) return;
        const auto& k = e.keystroke;
        const auto& m = k.modifiers;
        if (!k.key_char || m.control || m.alt || m.platform || k.key_char->empty() ||
            static_cast<unsigned char>((*k.key_char)[0]) < 0x20)
            return;
        s->replace(s->selection(), *k.key_char, w, true);
        // The pointer would cover what is typed; it comes back when the mouse moves.
        element_host(w).hide_cursor_until_mouse_moves();
        element_host(w).stop_propagation();
        element_host(w).refresh();
    });
    i.mouse_down.emplace_back(DispatchPhase::bubble, [this_state = weak](const MouseDownEvent& e, Window& w, App&) {
        auto s = this_state.lock();
        if (!s) return;
        // Find the element drawing this state to map the position to a text offset.
        auto& host = element_host(w);
        for (auto& hb : host.hitboxes()) {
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
            host.refresh();
            break;
        }
    });
}

std::string TextInput::display_text() const {
    if (!masked && escaped) return escaped_text(state->text);
    if (!masked) return state->text;
    std::string out;
    for (size_t n = char_count(state->text, state->text.size()); n > 0; --n) out += kBullet;
    return out;
}

size_t TextInput::to_display_index(size_t text_index) const {
    if (!masked && escaped) return escaped_index(state->text, text_index);
    return masked ? masked_index(state->text, text_index) : text_index;
}

size_t TextInput::to_text_index(size_t display_index) const {
    if (!masked && escaped) return escaped_text_index(state->text, display_index);
    if (!masked) return std::min(display_index, state->text.size());
    size_t chars = display_index / 3, i = 0;
    while (chars-- > 0 && i < state->text.size()) i = vorna::base::next_char_boundary(state->text, i);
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

void TextInput::after_layout(ElementHost& host) {
    if (const Theme* theme = host.theme()) {
        placeholder_color = theme->muted_foreground;
        selection_color = theme->selection;
        caret_color = theme->caret;
    }
    bool focused = state->focus.is_focused(host.window());
    if (focused != state->was_focused) {
        state->was_focused = focused;
        if (focused) host.set_text_input_handler(std::make_unique<InputHandler>(state, &host));
        else (void)host.platform_window().take_input_handler();
        state->reported_caret.reset();
        if (state->on_focus_change) state->on_focus_change(focused, host.window(), host.app());
    }
    // Shaped here rather than in paint, so that the caret's place is known to the platform
    // (the input method's candidate window) and to the handler before anything is drawn.
    Bounds box = text_origin_box();
    std::string shown = display_text();
    shaped = host.text_system().layout(shown.empty() ? placeholder_text : shown,
                                                LayoutContext::font_for(resolved_text), TextOptions{.wrap = false});
    state->layout = shaped;
    state->layout_origin = {box.origin.x, box.origin.y + (box.size.height - shaped->size().height) / 2};
    state->masked = masked;
    state->escaped = escaped;
    if (focused) {
        auto caret = state->bounds_for_range({state->head, state->head});
        if (caret && caret != state->reported_caret) {
            host.platform_window().update_ime_position(*caret);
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
    if (state->marked && !empty && state->marked->end <= state->text.size()) {
        // The input method's composition is underlined until it is committed.
        Bounds a = shaped->caret_bounds(to_display_index(state->marked->start));
        Bounds b = shaped->caret_bounds(to_display_index(state->marked->end));
        auto c = resolved_text.color.value_or(black()).to_rgba();
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_rectangle(cr, origin.x + a.origin.x, origin.y + shaped->size().height - 1.5, b.origin.x - a.origin.x, 1);
        cairo_fill(cr);
    }
    if (state->was_focused) {
        Bounds caret = empty ? Bounds{{0, 0}, {1, shaped->size().height}} : shaped->caret_bounds(to_display_index(state->head));
        auto c = caret_color.value_or(resolved_text.color.value_or(black())).to_rgba();
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_rectangle(cr, origin.x + caret.origin.x, origin.y + caret.origin.y, 1, caret.size.height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

TextInput text_input(TextInputHandle handle) { return TextInput(std::move(handle)); }

}  // namespace kelv
