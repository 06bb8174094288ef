#pragma once
// Leaf elements: text, SVG icons, pixel images and a canvas for paths.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelv/element/element.h"
#include "kelv/element/paint_signature.h"
#include "kelv/text/text_system.h"

namespace kelv {

class TextElement : public Element, public Styled<TextElement>, public InteractiveElement<TextElement> {
public:
    using Styled<TextElement>::self;
    explicit TextElement(std::string t) : text(std::move(t)) {}
    std::string text;

    bool has_intrinsic_size() const override { return true; }
    Size measure(std::optional<float> width, LayoutContext& cx) override;
    std::optional<float> baseline(LayoutContext& cx) override;
    void paint_content(PaintContext& cx) override;
    std::optional<uint64_t> content_signature() const override;
    bool paints_past_bounds() const override { return true; }
    // Where the laid-out text would lie drawn whole (every line, no ellipsis) in its box's
    // width, and the part of its box the text is given (inside the padding).
    Bounds uncut_text_bounds(TextSystem& text_system) const;
    Bounds text_box() const;
};
TextElement text(std::string t);

// An SVG file from the app's assets, drawn as a mask in the text colour.
class Svg : public Element, public Styled<Svg>, public InteractiveElement<Svg> {
public:
    using Styled<Svg>::self;
    std::string source;
    Svg path(std::string p) && { source = std::move(p); return self(); }
    void paint_content(PaintContext& cx) override;
    std::optional<uint64_t> content_signature() const override;
};
Svg svg(std::string path);

enum class PixelFormat : uint8_t { rgba, bgra };

// Decoded pixels, 8 bits a channel, straight alpha, rows without padding.
struct ImageData {
    uint32_t width = 0;
    uint32_t height = 0;
    PixelFormat format = PixelFormat::rgba;
    std::vector<uint8_t> pixels;
    // Tells images apart beyond their address, which a freed image's
    // successor may take; 0 when the maker gives none.
    uint64_t id = 0;
};
// A process-wide id for a new image, never 0; any thread.
uint64_t next_image_id();

enum class ObjectFit : uint8_t { fill, contain, cover };
// How a scaled image is sampled: good (Cairo's best for stills, costly when shrinking) or
// bilinear (cheap enough for a picture that changes every frame, such as a playing video).
enum class ImageFilter : uint8_t { good, bilinear };

class Img : public Element, public Styled<Img>, public InteractiveElement<Img> {
public:
    using Styled<Img>::self;
    std::shared_ptr<const ImageData> image;
    ObjectFit fit = ObjectFit::contain;
    ImageFilter filter = ImageFilter::good;
    Img object_fit(ObjectFit f) && { fit = f; return self(); }
    Img image_filter(ImageFilter f) && { filter = f; return self(); }
    bool has_intrinsic_size() const override { return true; }
    Size measure(std::optional<float> width, LayoutContext& cx) override;
    void paint_content(PaintContext& cx) override;
    std::optional<uint64_t> content_signature() const override;

    struct Cache;  // the Cairo surface made from the pixels, shared by frames
    std::shared_ptr<Cache> cache;
};
Img img(std::shared_ptr<const ImageData> image);

// A path of lines and quadratic curves.
class Path {
public:
    Path& move_to(Point p);
    Path& line_to(Point p);
    Path& quadratic_to(Point control, Point to);
    Path& close();
    struct Segment {
        enum class Kind : uint8_t { move, line, quad, close };
        Kind kind;
        Point a, b;
    };
    const std::vector<Segment>& segments() const { return segments_; }

private:
    std::vector<Segment> segments_;
};

// What a canvas callback draws with.
class CanvasPainter {
public:
    explicit CanvasPainter(PaintContext& cx) : cx_(cx) {}
    void fill(const Path& path, Hsla color);
    void stroke(const Path& path, Hsla color, float width);
    void fill_rect(Bounds b, Hsla color);
    PaintContext& context() { return cx_; }

private:
    PaintContext& cx_;
};

class Canvas : public Element, public Styled<Canvas>, public InteractiveElement<Canvas> {
public:
    using Styled<Canvas>::self;
    std::function<void(Bounds, CanvasPainter&)> painter;
    std::optional<uint64_t> inputs;  // what the drawing depends on, summed up

    // Names what the callback's drawing depends on besides the canvas's bounds: the canvas
    // is then painted again only when these values (or its place) change. A canvas without
    // them is painted on every frame, since its callback cannot be compared.
    template <class... T>
    Canvas depends_on(const T&... values) && {
        PaintSignature sig;
        (sig.add(values), ...);
        inputs = sig.value();
        return self();
    }
    void paint_content(PaintContext& cx) override;
    std::optional<uint64_t> content_signature() const override { return inputs; }
};
Canvas canvas(std::function<void(Bounds, CanvasPainter&)> paint);

}  // namespace kelv
