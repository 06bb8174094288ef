#pragma once
// A single-line text input. The view keeps a TextInputHandle (text, selection, focus,
// callbacks) and renders text_input(handle) each frame. While focused, the input takes
// typed text and input-method text (the composition is shown underlined until committed);
// its editing keys are actions bound in the "TextInput" key context (the app binds the usual
// keys when it starts, see kelv/app/text_input_keys.h), so they can be bound to other keys. Carets move and delete by
// user-perceived characters, ctrl by words; edits can be undone and redone; a masked input
// keeps its text off the clipboard and hides its words.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelv/element/element.h"
#include "kelv/platform/platform_window.h"

namespace kelv {

// The editing actions of a focused text input.
#define KELV_TEXT_INPUT_ACTION(Type, name)                              \
    struct Type : ActionBase<Type> {                                    \
        static constexpr std::string_view action_name = "text_input::" name; \
    }
namespace text_input_actions {
KELV_TEXT_INPUT_ACTION(MoveLeft, "MoveLeft");
KELV_TEXT_INPUT_ACTION(MoveRight, "MoveRight");
KELV_TEXT_INPUT_ACTION(SelectLeft, "SelectLeft");
KELV_TEXT_INPUT_ACTION(SelectRight, "SelectRight");
KELV_TEXT_INPUT_ACTION(WordLeft, "WordLeft");
KELV_TEXT_INPUT_ACTION(WordRight, "WordRight");
KELV_TEXT_INPUT_ACTION(SelectWordLeft, "SelectWordLeft");
KELV_TEXT_INPUT_ACTION(SelectWordRight, "SelectWordRight");
KELV_TEXT_INPUT_ACTION(Home, "Home");
KELV_TEXT_INPUT_ACTION(End, "End");
KELV_TEXT_INPUT_ACTION(SelectHome, "SelectHome");
KELV_TEXT_INPUT_ACTION(SelectEnd, "SelectEnd");
KELV_TEXT_INPUT_ACTION(SelectAll, "SelectAll");
KELV_TEXT_INPUT_ACTION(Backspace, "Backspace");
KELV_TEXT_INPUT_ACTION(Delete, "Delete");
KELV_TEXT_INPUT_ACTION(DeleteWordLeft, "DeleteWordLeft");
KELV_TEXT_INPUT_ACTION(DeleteWordRight, "DeleteWordRight");
KELV_TEXT_INPUT_ACTION(Copy, "Copy");
KELV_TEXT_INPUT_ACTION(Cut, "Cut");
KELV_TEXT_INPUT_ACTION(Paste, "Paste");
KELV_TEXT_INPUT_ACTION(Undo, "Undo");
KELV_TEXT_INPUT_ACTION(Redo, "Redo");
KELV_TEXT_INPUT_ACTION(Submit, "Submit");
}  // namespace text_input_actions
#undef KELV_TEXT_INPUT_ACTION

using TextCallback = std::function<void(const std::string& text, Window&, App&)>;

struct TextInputState {
    std::string text;
    size_t anchor = 0;  // selection start (byte offset); equal to head for a caret
    size_t head = 0;    // caret position
    std::optional<TextRange> marked;  // input-method composition, shown until committed
    FocusHandle focus;
    bool was_focused = false;
    TextCallback on_submit;
    TextCallback on_change;
    std::function<void(bool focused, Window&, App&)> on_focus_change;

    // Undo history: the text and selection before each edit; typing coalesces.
    struct Snapshot {
        std::string text;
        size_t anchor, head;
    };
    std::vector<Snapshot> undo_stack, redo_stack;
    bool typing = false;  // the last edit was typed text (the next one joins its undo step)

    // From the last frame: the shaped text, where it was drawn (window coordinates), whether
    // it was masked, and the caret bounds last handed to the platform.
    std::shared_ptr<class TextLayout> layout;
    Point layout_origin;
    bool masked = false;
    bool escaped = false;
    std::optional<Bounds> reported_caret;
    // Window bounds of `range` (a caret when empty) in the last frame's text.
    std::optional<Bounds> bounds_for_range(TextRange range) const;

    TextRange selection() const { return {std::min(anchor, head), std::max(anchor, head)}; }
    // Replaces `range` with `replacement`, leaves the caret after it, keeps the step for
    // undo (`typed` joins it to a run of typing) and reports the change.
    // Keeps the text before a change as one undo step (at most 100 kept) and forgets redo.
    void open_undo_step();
    void replace(TextRange range, std::string_view replacement, Window& window, bool typed = false);
    bool undo(Window& window);
    bool redo(Window& window);
};

class TextInputHandle {
public:
    TextInputHandle() : state_(std::make_shared<TextInputState>()) {}
    const std::string& text() const { return state_->text; }
    // Replaces the text, leaves the caret at its end and forgets undo. It does not call
    // on_change: on_change reports edits made in the field, while the caller of set_text
    // already knows the text, and usually sets it while updating the view that owns the field
    // (which on_change would update again, re-entrantly).
    void set_text(std::string text);
    TextRange selection() const { return state_->selection(); }
    void select_all();
    const FocusHandle& focus_handle() const { return state_->focus; }
    // Callbacks get the window and app, so they reach views through weak handles.
    void on_submit(TextCallback f) { state_->on_submit = std::move(f); }
    void on_change(TextCallback f) { state_->on_change = std::move(f); }
    void on_focus_change(std::function<void(bool, Window&, App&)> f) { state_->on_focus_change = std::move(f); }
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
    bool escaped = false;
    Hsla placeholder_color = hsla(0, 0, 0.5f, 1);
    Hsla selection_color = hsla(0.6f, 0.8f, 0.6f, 0.4f);
    std::optional<Hsla> caret_color;  // none: the text colour

    // The placeholder says what the field asks for; it names the field for assistive programs
    // too, unless the field was given a name of its own.
    TextInput placeholder(std::string p) && {
        if (accessibility->label.empty() || accessibility->label == placeholder_text) accessibility->label = p;
        placeholder_text = std::move(p);
        return self();
    }
    // Masked text shows (and tells assistive programs) one bullet per character.
    TextInput mask(bool m = true) && {
        masked = m;
        accessibility->value = display_text();
        return self();
    }
    // Characters that would act on the drawn line instead of showing (controls,
    // marks and overrides of text direction) are drawn as their escapes, as
    // `visible_escape` spells them; the text keeps its bytes.
    TextInput show_escapes(bool e = true) && {
        escaped = e;
        accessibility->value = display_text();
        return self();
    }

    bool has_intrinsic_size() const override { return true; }
    Size measure(std::optional<float> width, LayoutContext& cx) override;
    std::optional<float> baseline(LayoutContext& cx) override;
    void after_layout(ElementHost& host) override;
    void paint_content(PaintContext& cx) override;
    std::string display_text() const;
    // Byte offset in the real text for a byte offset in the displayed text.
    size_t to_text_index(size_t display_index) const;
    size_t to_display_index(size_t text_index) const;

    std::optional<uint64_t> content_signature() const override;

    Bounds text_origin_box() const;  // where the text is drawn
    std::shared_ptr<class TextLayout> shaped;  // this frame's layout (the placeholder when empty)
};

TextInput text_input(TextInputHandle handle);

}  // namespace kelv
