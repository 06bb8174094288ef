#pragma once
// The asset path under which an SVG document's alpha mask at one size can be served, drawn
// beforehand: `width` × `height` bytes of coverage, row after row, exactly what SvgCache
// would draw from the document at that size. SvgCache asks its asset loader for this path
// before it parses the document, so an icon given so is drawn without the SVG library.

#include <string>
#include <string_view>

namespace kelv {

inline std::string svg_mask_path(std::string_view svg_path, int width, int height) {
    return std::string(svg_path) + "@" + std::to_string(width) + "x" + std::to_string(height) + ".a8";
}

}  // namespace kelv
