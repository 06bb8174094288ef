#pragma once
// The text system: shapes and measures text with Pango (fontconfig finds fallback fonts,
// so Korean and Japanese render with whatever CJK font is installed). One per app, used on
// the main thread; `prepare_fonts` lends it to a thread of its own until its next use.
// Shaped layouts are cached for a couple of frames.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kelv/geometry/geometry.h"
#include "kelv/paint/color.h"
#include "kelv/text/font.h"

typedef struct _cairo cairo_t;

namespace kelv {

// A text style with every field decided but the family, which may be left to the text
// system's default.
struct FontSpec {
    std::string family;  // empty: the text system's default family
    float size = 14;
    FontWeight weight = FontWeight::normal;
    bool italic = false;
    std::optional<float> line_height;
};

struct TextOptions {
    std::optional<float> wrap_width;  // none: one line per paragraph
    bool wrap = true;                 // false: no wrapping, even with a width
    bool ellipsis = false;            // cut with "…" at the width (or at the clamp)
    std::optional<int> line_clamp;
    TextAlign align = TextAlign::left;
};

// One shaped piece of text.
class TextLayout {
public:
    // `joiners`: where (byte offsets of the caller's text) a word joiner was put in before the
    // text was shaped; indices in and out are the caller's.
    explicit TextLayout(void* pango_layout, std::vector<size_t> joiners = {});
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    Size size() const { return size_; }
    float baseline() const { return baseline_; }
    int line_count() const;
    bool is_ellipsized() const;
    // Draws with the top-left corner at `origin`.
    void paint(cairo_t* cr, Point origin, Rgba color) const;
    // Byte index of the character boundary nearest to `p` (layout coordinates).
    size_t index_for_position(Point p) const;
    // Caret rectangle of byte index `index` (layout coordinates).
    Bounds caret_bounds(size_t index) const;

private:
    size_t shaped_index(size_t index) const;
    void* layout_;  // PangoLayout
    std::vector<size_t> joiners_;
    Size size_;
    float baseline_ = 0;
};

class TextSystem {
public:
    // `default_family` is used for text without a family of its own. A family the machine
    // lacks falls back through fontconfig to the closest installed one.
    explicit TextSystem(std::string default_family = "sans-serif");
    ~TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    const std::string& default_family() const { return default_family_; }
    // Changes the default family for text shaped from now on (windows redraw to show it).
    void set_default_family(std::string family);

    // Shapes `sample` in each style, in order, on a thread of its own, so that their fonts
    // are found and opened while the program starts up. The text system's next use waits
    // for the style at hand and finds the styles left undone itself.
    void prepare_fonts(std::vector<FontSpec> fonts, std::string sample);

    std::shared_ptr<TextLayout> layout(std::string_view text, const FontSpec& font, const TextOptions& options);
    // Where a wrapped text gets a word joiner so that no line breaks there: between the
    // letters of a katakana word and before a long vowel mark, which the line breaker would
    // otherwise split ("ユー" / "ザー") though the line has a break between words elsewhere.
    // Byte offsets, ascending.
    static std::vector<size_t> no_break_points(std::string_view text);
    // Drops cached layouts that were not used since the previous call.
    void end_frame();
    size_t cached_layouts() const { return cache_.size(); }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string default_family_;
    struct Entry {
        std::shared_ptr<TextLayout> layout;
        bool used = true;
    };
    std::unordered_map<std::string, Entry> cache_;
};

}  // namespace kelv
