#pragma once
// File kinds and their glyphs: the kind of an item from its name, and the vector glyph shown
// where an item has no thumbnail (a folder, or a kind-coloured page with a white mark).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/naming/extension_kinds.h"
#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::uikit {

// The kinds and the extensions of each are core's (core/naming/extension_kinds.h), a column
// of the one table that also answers the listing, the storage view and the index.
using FileKind = core::FileKind;

// The kind from the lower-cased text after the name's last "." (".bashrc" has the extension
// "bashrc"): the glyph column of its row in the kind table, Other for an extension of no row;
// "app" is an application bundle whether folder or file, other folders are folders.
FileKind file_kind_of(std::string_view name, bool is_directory);

// The page colour of a kind's glyph in the light or dark set.
Rgba kind_glyph_color(FileKind kind, bool dark);

// What a file glyph carries inside its page.
enum class GlyphMarkKind : uint8_t { None, Label, Lines, Grid, Bars, Picture, Play, Wave, Zipper, Brackets, Disc, Box };
struct GlyphMark {
    GlyphMarkKind kind = GlyphMarkKind::None;
    std::string_view label;  // Label: "PDF" or "Aa"
};
GlyphMark kind_mark(FileKind kind);

struct MarkRect {
    float x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const MarkRect&, const MarkRect&) = default;
};
// The shapes of a mark, in glyph coordinates.
namespace mark {
struct FilledRect { MarkRect rect; float radius = 0; };
struct OutlinedRect { MarkRect rect; float line_width = 0; };
struct Circle { float x = 0, y = 0, diameter = 0; };   // (x, y): top-left of its box
struct Ring { float x = 0, y = 0, diameter = 0, line_width = 0; };
struct Polygon { std::vector<kelv::Point> points; };
struct Polyline { std::vector<kelv::Point> points; float line_width = 0; };
struct TextLabel { std::string_view text; float size_factor = 0; };
}  // namespace mark
using MarkShape = std::variant<mark::FilledRect, mark::OutlinedRect, mark::Circle, mark::Ring, mark::Polygon,
                               mark::Polyline, mark::TextLabel>;

// The shapes of `mark` inside `rect`, for a glyph of `size` px.
std::vector<MarkShape> build_kind_mark(GlyphMark mark, MarkRect rect, float size);

// The measures of a glyph of size S, from which it is painted.
struct FolderGlyphGeometry {
    MarkRect back, tab, front;
    float radius = 0;
    std::optional<MarkRect> highlight;  // from 20 px on
};
FolderGlyphGeometry folder_glyph_geometry(float size);

struct FileGlyphGeometry {
    float x0 = 0, y0 = 0, w = 0, h = 0;  // the page
    float radius = 0, fold = 0, fold_radius = 0, line = 0;
    std::optional<MarkRect> mark;  // from 13 px on
};
FileGlyphGeometry file_glyph_geometry(float size);

// Text size of a glyph label: "PDF" at 0.24·S below 30 px and 0.2·S from 30 px on, "Aa" at
// 0.26·S; never below 6 px.
float glyph_label_size(std::string_view label, float size);

kelv::AnyElement folder_glyph(const Palette& palette, std::optional<Rgba> folder_color, float size);
kelv::AnyElement file_glyph(FileKind kind, const Palette& palette, float size);
// Folders and bundles as folder glyphs, everything else as file glyphs.
kelv::AnyElement kind_glyph(FileKind kind, const Palette& palette, std::optional<Rgba> folder_color, float size);

}  // namespace vorna::uikit
