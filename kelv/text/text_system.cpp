#include "kelv/text/text_system.h"

#include <pango/pangocairo.h>

#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace kelv {

struct TextSystem::Impl {
    PangoFontMap* font_map = nullptr;
    PangoContext* context = nullptr;
    // The fonts being prepared on their own thread; the font map is that
    // thread's until it is done. Asked to stop, it ends after the style at
    // hand: the next use takes the rest as they come rather than wait.
    std::future<void> preparing;
    std::shared_ptr<std::atomic<bool>> stop_preparing;

    void wait_for_preparing() {
        if (!preparing.valid()) return;
        stop_preparing->store(true);
        preparing.get();
    }
};

namespace {
PangoLayout* pango(void* p) { return static_cast<PangoLayout*>(p); }

PangoFontDescription* describe(const std::string& family, const FontSpec& font) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, PangoWeight(int(font.weight)));
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}
}  // namespace

TextLayout::TextLayout(void* layout, std::vector<size_t> joiners) : layout_(layout), joiners_(std::move(joiners)) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(pango(layout_), nullptr, &logical);
    size_ = {float(logical.width), float(logical.height)};
    // A wrapped or ellipsized layout reports the width it was given at most.
    int width = pango_layout_get_width(pango(layout_));
    if (width >= 0) size_.width = std::min(size_.width, float(width) / PANGO_SCALE);
    baseline_ = float(pango_layout_get_baseline(pango(layout_))) / PANGO_SCALE;
}

TextLayout::~TextLayout() { g_object_unref(pango(layout_)); }

int TextLayout::line_count() const { return pango_layout_get_line_count(pango(layout_)); }
bool TextLayout::is_ellipsized() const { return pango_layout_is_ellipsized(pango(layout_)); }

void TextLayout::paint(cairo_t* cr, Point origin, Rgba color) const {
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(pango(layout_), nullptr, &logical);
    // Text set in a width keeps its offset there: that offset is its centring or right
    // alignment. Only a free-standing layout is moved to start at the origin.
    const bool aligned = pango_layout_get_width(pango(layout_)) >= 0 &&
                         pango_layout_get_alignment(pango(layout_)) != PANGO_ALIGN_LEFT;
    cairo_move_to(cr, origin.x - (aligned ? 0 : logical.x), origin.y);
    pango_cairo_show_layout(cr, pango(layout_));
}

constexpr std::string_view word_joiner = "\u2060";

size_t TextLayout::shaped_index(size_t index) const {
    size_t before = 0;
    while (before < joiners_.size() && joiners_[before] <= index) ++before;
    return index + before * word_joiner.size();
}

size_t TextLayout::index_for_position(Point p) const {
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(pango(layout_), int(p.x * PANGO_SCALE), int(p.y * PANGO_SCALE), &index, &trailing);
    const char* text = pango_layout_get_text(pango(layout_));
    const char* at = text + index;
    while (trailing-- > 0 && *at) at = g_utf8_next_char(at);
    size_t shaped = size_t(at - text);
    // Back to the caller's text: a joiner counts where it starts.
    size_t joined = 0;
    for (size_t point : joiners_) {
        if (point + joined * word_joiner.size() >= shaped) break;
        ++joined;
    }
    return shaped - std::min(shaped, joined * word_joiner.size());
}

Bounds TextLayout::caret_bounds(size_t index) const {
    PangoRectangle strong;
    pango_layout_get_cursor_pos(pango(layout_), int(shaped_index(index)), &strong, nullptr);
    return {{float(strong.x) / PANGO_SCALE, float(strong.y) / PANGO_SCALE}, {1, float(strong.height) / PANGO_SCALE}};
}

TextSystem::TextSystem(std::string default_family)
    : impl_(std::make_unique<Impl>()), default_family_(std::move(default_family)) {
    impl_->font_map = pango_cairo_font_map_new();
    impl_->context = pango_font_map_create_context(impl_->font_map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(impl_->context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(impl_->context, 72.0);  // 1 pt = 1 px
}

TextSystem::~TextSystem() {
    impl_->wait_for_preparing();
    cache_.clear();
    g_object_unref(impl_->context);
    g_object_unref(impl_->font_map);
}

void TextSystem::prepare_fonts(std::vector<FontSpec> fonts, std::string sample) {
    impl_->wait_for_preparing();
    impl_->stop_preparing = std::make_shared<std::atomic<bool>>(false);
    auto prepare = [context = impl_->context, family = default_family_, fonts = std::move(fonts),
                    sample = std::move(sample), stop = impl_->stop_preparing] {
        for (const FontSpec& font : fonts) {
            if (stop->load()) return;
            PangoLayout* pl = pango_layout_new(context);
            pango_layout_set_text(pl, sample.data(), int(sample.size()));
            PangoFontDescription* desc = describe(font.family.empty() ? family : font.family, font);
            pango_layout_set_font_description(pl, desc);
            pango_font_description_free(desc);
            PangoRectangle logical;
            pango_layout_get_pixel_extents(pl, nullptr, &logical);
            (void)pango_layout_get_baseline(pl);
            g_object_unref(pl);
        }
    };
    try {
        impl_->preparing = std::async(std::launch::async, std::move(prepare));
    } catch (const std::system_error&) {
        // No thread to be had: the first layouts find the fonts themselves.
    }
}

void TextSystem::set_default_family(std::string family) {
    impl_->wait_for_preparing();
    if (family == default_family_) return;
    default_family_ = std::move(family);
    cache_.clear();
}

std::shared_ptr<TextLayout> TextSystem::layout(std::string_view text, const FontSpec& font, const TextOptions& options) {
    impl_->wait_for_preparing();
    const std::string& family = font.family.empty() ? default_family_ : font.family;
    std::string key;
    key.reserve(text.size() + family.size() + 48);
    key.append(text);
    key += '\x1f';
    key += family;
    key += '\x1f';
    key += std::to_string(int(font.size * 64)) + "/" + std::to_string(int(font.weight)) + (font.italic ? "i" : "n");
    key += "/" + std::to_string(font.line_height ? int(*font.line_height * 64) : -1);
    key += "/" + std::to_string(options.wrap_width ? int(std::ceil(*options.wrap_width * 4)) : -1);
    key += options.wrap ? "w" : "n";
    key += options.ellipsis ? "e" : "c";
    key += std::to_string(options.line_clamp.value_or(0)) + std::to_string(int(options.align));
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second.used = true;
        return it->second.layout;
    }

    PangoLayout* pl = pango_layout_new(impl_->context);
    std::vector<size_t> joiners;
    if (options.wrap_width && options.wrap) joiners = no_break_points(text);
    if (joiners.empty()) {
        pango_layout_set_text(pl, text.data(), int(text.size()));
    } else {
        std::string joined;
        joined.reserve(text.size() + joiners.size() * word_joiner.size());
        size_t from = 0;
        for (size_t point : joiners) {
            joined.append(text.substr(from, point - from));
            joined.append(word_joiner);
            from = point;
        }
        joined.append(text.substr(from));
        pango_layout_set_text(pl, joined.data(), int(joined.size()));
    }
    PangoFontDescription* desc = describe(family, font);
    pango_layout_set_font_description(pl, desc);
    pango_font_description_free(desc);
    if (font.line_height) pango_layout_set_line_spacing(pl, 0), pango_layout_set_spacing(pl, 0);
    if (options.wrap_width) {
        pango_layout_set_width(pl, int(std::max(0.f, *options.wrap_width) * PANGO_SCALE));
        pango_layout_set_wrap(pl, PANGO_WRAP_WORD_CHAR);
        // A word broken between letters (a long file name) is shown as it
        // is: a hyphen added at the break would read as part of the name.
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(pl, attributes);
        pango_attr_list_unref(attributes);
    }
    if (!options.wrap && options.wrap_width) {
        // One line, cut at the width.
        pango_layout_set_height(pl, -1);
        pango_layout_set_ellipsize(pl, options.ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
        if (!options.ellipsis) pango_layout_set_width(pl, -1);
    } else if (options.line_clamp && options.wrap_width) {
        pango_layout_set_height(pl, -*options.line_clamp);
        pango_layout_set_ellipsize(pl, PANGO_ELLIPSIZE_END);
    }
    switch (options.align) {
        case TextAlign::left: pango_layout_set_alignment(pl, PANGO_ALIGN_LEFT); break;
        case TextAlign::center: pango_layout_set_alignment(pl, PANGO_ALIGN_CENTER); break;
        case TextAlign::right: pango_layout_set_alignment(pl, PANGO_ALIGN_RIGHT); break;
    }
    auto layout = std::make_shared<TextLayout>(pl, std::move(joiners));
    cache_.emplace(std::move(key), Entry{layout, true});
    return layout;
}

namespace {

bool katakana(gunichar c) {
    return (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x30FC && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0xFF66 && c <= 0xFF9F);
}
bool hiragana(gunichar c) { return c >= 0x3041 && c <= 0x309F; }
constexpr gunichar long_vowel_mark = 0x30FC;
constexpr gunichar halfwidth_long_vowel_mark = 0xFF70;

// The pairs kept together: two letters of a katakana word (the long vowel mark is one of
// them), and a long vowel mark after a hiragana letter.
bool keep_together(gunichar before, gunichar after) {
    if (katakana(before) && katakana(after)) return true;
    return hiragana(before) && (after == long_vowel_mark || after == halfwidth_long_vowel_mark);
}

}  // namespace

std::vector<size_t> TextSystem::no_break_points(std::string_view text) {
    std::vector<size_t> points;
    gunichar before = 0;
    for (size_t at = 0; at < text.size();) {
        const char* p = text.data() + at;
        const gunichar c = g_utf8_get_char_validated(p, gssize(text.size() - at));
        if (c == gunichar(-1) || c == gunichar(-2)) {  // not UTF-8: no pairs across it
            before = 0;
            ++at;
            continue;
        }
        if (before != 0 && keep_together(before, c)) points.push_back(at);
        before = c;
        at += size_t(g_utf8_next_char(p) - p);
    }
    return points;
}

void TextSystem::end_frame() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!it->second.used) it = cache_.erase(it);
        else {
            it->second.used = false;
            ++it;
        }
    }
}

}  // namespace kelv

// Fontconfig keeps process-wide caches that it never frees; under LeakSanitizer (the test
// build) every program that shapes text would otherwise fail at exit. The hook is weak in
// the sanitizer runtime and unused elsewhere. The input-method library keeps the
// forwarded key events it waits on in a queue that closing the method does not free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpangoft2\nleak:libpango-1.0.so\nleak:libharfbuzz.so\nleak:libglib-2.0.so\nleak:libxcb-imdkit.so\n";
}
