#pragma once
// A single-line text input. The view keeps a TextInputHandle (text, selection, focus,
// callbacks) and renders text_input(handle) each frame. While focused, the input takes
// typed text, editing keys (ctrl moves and deletes by word), the clipboard (ctrl-c, ctrl-x,
// ctrl-v and their shift-delete, ctrl-insert, shift-insert forms) and input-method text
// through the platform's handler, and tells the platform where its caret is.

#include <functional>
#include <memory>
#include <string>

#include "kelv/element/element.h"
#include "kelv/platform/platform_window.h"

namespace kelv {

struct TextInputState {
    std::string text;
    size_t anchor = 0;  // selection start (byte offset); equal to head for a caret
    size_t head = 0;    // caret position
    std::optional<TextRange> marked;  // input-method pre-edit text
    FocusHandle focus;
    bool was_focused = false;
    std::function<void(const std::string&)> on_submit;
    std::function<void(const std::string&)> on_change;
    std::function<void(bool focused)> on_focus_change;

    // From the last frame: the shaped text, where it was drawn (window coordinates), whether
    // it was masked, and the caret bounds last handed to the platform.
    std::shared_ptr<class TextLayout> layout;
    Point layout_origin;
    bool masked = false;
    std::optional<Bounds> reported_caret;
    // Window bounds of `range` (a caret when empty) in the last frame's text.
    std::optional<Bounds> bounds_for_range(TextRange range) const;

    TextRange selection() const { return {std::min(anchor, head), std::max(anchor, head)}; }
    // Replaces `range` with `replacement`, leaves the caret after it and reports the change.
    void replace(TextRange range, std::string_view replacement);
};

class TextInputHandle {
public:
    TextInputHandle() : state_(std::make_shared<TextInputState>()) {}
    const std::string& text() const { return state_->text; }
    void set_text(std::string text);
    TextRange selection() const { return state_->selection(); }
    void select_all();
    const FocusHandle& focus_handle() const { return state_->focus; }
    void on_submit(std::function<void(const std::string&)> f) { state_->on_submit = std::move(f); }
    void on_change(std::function<void(const std::string&)> f) { state_->on_change = std::move(f); }
    void on_focus_change(std::function<void(bool)> f) { state_->on_focus_change = std::move(f); }
    const std::shared_ptr<TextInputState>& state() const { return state_; }

private:
    std::shared_ptr<TextInputState> state_;
};

class TextInput : public Element, public Styled<TextInput>, public InteractiveElement<TextInput> {
public:
    using Styled<TextInput>::self;
    explicit TextInput(TextInputHandle handle);
    std::shared_ptr<TextInputState> state;
    std::string placeholder_text;
    bool masked = false;
    Hsla placeholder_color = hsla(0, 0, 0.5f, 1);
    Hsla selection_color = hsla(0.6f, 0.8f, 0.6f, 0.4f);

    TextInput placeholder(std::string p) && { placeholder_text = std::move(p); return self(); }
    // Masked text shows (and tells assistive programs) one bullet per character.
    TextInput mask(bool m = true) && {
        masked = m;
        accessibility->value = display_text();
        return self();
    }

    bool has_intrinsic_size() const override { return true; }
    Size measure(std::optional<float> width, LayoutContext& cx) override;
    std::optional<float> baseline(LayoutContext& cx) override;
    void after_layout(Window& window) override;
    void paint_content(PaintContext& cx) override;
    std::string display_text() const;
    // Byte offset in the real text for a byte offset in the displayed text.
    size_t to_text_index(size_t display_index) const;
    size_t to_display_index(size_t text_index) const;

    Bounds text_origin_box() const;  // where the text is drawn
    std::shared_ptr<class TextLayout> shaped;  // this frame's layout (the placeholder when empty)
};

TextInput text_input(TextInputHandle handle);

}  // namespace kelv
