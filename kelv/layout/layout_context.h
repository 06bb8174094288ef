#pragma once
// What the layout needs besides the element tree.

#include "kelv/layout/style.h"
#include "kelv/text/text_system.h"

namespace kelv {

class App;
class Window;

class LayoutContext {
public:
    LayoutContext(TextSystem& text, Window* window, App* app) : text_(text), window_(window), app_(app) {}
    TextSystem& text() { return text_; }
    Window* window() { return window_; }
    App* app() { return app_; }

    static FontSpec font_for(const TextStyle& style) {
        FontSpec f;
        if (style.font_family) f.family = *style.font_family;
        f.size = style.font_size.value_or(14.f);
        f.weight = style.font_weight.value_or(FontWeight::normal);
        f.italic = style.italic.value_or(false);
        f.line_height = style.line_height;
        return f;
    }

private:
    TextSystem& text_;
    Window* window_;
    App* app_;
};

}  // namespace kelv
