// Build-time tool: embeds the UI kit's line icons. Reads the ordered list of icon names,
// checks every named SVG document and writes a C++ source holding the table of asset paths
// and document bytes. It refuses the set, and so fails the build, when a named document is
// missing, does not parse as SVG, draws without `currentColor` (the framework tints icons by
// colour), uses an element other than svg, path, line, polyline, rect and circle, or when
// the folder holds a document the list does not name.
//
//   icon_gen LIST FOLDER OUTPUT [MASKS]
//
// List: one icon name a line; the document of `name` is FOLDER/name.svg and its asset path
// is "vorna/icons/name.svg". Masks: "name size" a line, icons of the set to draw here at that
// size in pixels (square), as the framework draws them (kelv/paint/svg_mask.h): a window
// drawing an icon at a size given so never loads the SVG library for it.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/paint/svg_drawing.h"
#include "kelv/paint/svg_mask.h"

namespace {

constexpr std::string_view allowed_elements[] = {"svg", "path", "line", "polyline", "rect", "circle"};

std::string read_all(const std::filesystem::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every element name in the document ("<name" not followed by "/", "?" or "!").
std::vector<std::string> element_names(std::string_view doc) {
    std::vector<std::string> names;
    for (size_t at = doc.find('<'); at != std::string_view::npos; at = doc.find('<', at + 1)) {
        size_t i = at + 1;
        if (i >= doc.size() || doc[i] == '/' || doc[i] == '?' || doc[i] == '!') continue;
        size_t end = i;
        while (end < doc.size() && (std::isalnum(static_cast<unsigned char>(doc[end])) || doc[end] == '-' || doc[end] == ':'))
            ++end;
        names.emplace_back(doc.substr(i, end - i));
    }
    return names;
}

std::string check(const std::string& doc) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(doc.data()), doc.size(), &error);
    if (!handle) {
        std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return "does not parse as SVG: " + why;
    }
    g_object_unref(handle);
    if (doc.find("currentColor") == std::string::npos) return "does not use currentColor";
    for (const auto& element : element_names(doc)) {
        bool allowed = false;
        for (auto a : allowed_elements) allowed = allowed || element == a;
        if (!allowed) return "uses the element <" + element + ">";
    }
    return {};
}

// A C string literal of the bytes: printable ASCII as is, everything else as three-digit
// octal escapes (which cannot run on into the next character); "?" too, which could begin a
// trigraph.
std::string literal(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c >= 0x7f) {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// The document drawn into a size × size alpha mask as the framework's SvgCache draws it
// (kelv/paint/svg_drawing.h), row after row without padding; empty when it cannot be drawn.
std::string draw_mask(const std::string& doc, int size) {
    RsvgHandle* handle = kelv::parse_svg(doc, &rsvg_handle_new_from_data);
    if (!handle) return {};
    const kelv::SvgDrawing drawing = kelv::draw_svg(handle, size, size, CAIRO_FORMAT_A8, &rsvg_handle_render_document);
    g_object_unref(handle);
    std::string rows;
    if (drawing.drawn) {
        const unsigned char* data = cairo_image_surface_get_data(drawing.surface);
        const int stride = cairo_image_surface_get_stride(drawing.surface);
        for (int y = 0; y < size; ++y) rows.append(reinterpret_cast<const char*>(data) + size_t(y) * size_t(stride), size_t(size));
    }
    cairo_surface_destroy(drawing.surface);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: icon_gen LIST FOLDER OUTPUT [MASKS]\n";
        return 2;
    }
    const std::filesystem::path list_path = argv[1], folder = argv[2], output = argv[3];
    bool ok = false;
    std::string list = read_all(list_path, ok);
    if (!ok) {
        std::cerr << list_path.string() << ": cannot be read\n";
        return 1;
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    int problems = 0;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (!seen.insert(line).second) {
            std::cerr << list_path.string() << ": " << line << " is listed twice\n";
            ++problems;
        }
        names.push_back(line);
    }
    std::vector<std::string> docs;
    for (const auto& name : names) {
        auto path = folder / (name + ".svg");
        bool found = false;
        std::string doc = read_all(path, found);
        if (!found) {
            std::cerr << path.string() << ": missing\n";
            ++problems;
        } else if (auto why = check(doc); !why.empty()) {
            std::cerr << path.string() << ": " << why << '\n';
            ++problems;
        }
        docs.push_back(std::move(doc));
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".svg") continue;
        if (!seen.contains(entry.path().stem().string())) {
            std::cerr << entry.path().string() << ": not in " << list_path.filename().string() << '\n';
            ++problems;
        }
    }
    struct Mask {
        std::string path, rows;
    };
    std::vector<Mask> masks;
    if (argc == 5) {
        const std::filesystem::path masks_path = argv[4];
        std::string text = read_all(masks_path, ok);
        if (!ok) {
            std::cerr << masks_path.string() << ": cannot be read\n";
            ++problems;
        }
        std::istringstream mask_lines(text);
        std::set<std::string> drawn;
        for (std::string line; std::getline(mask_lines, line);) {
            if (line.empty()) continue;
            std::istringstream fields(line);
            std::string name, rest;
            int size = 0;
            fields >> name >> size;
            const auto at = std::find(names.begin(), names.end(), name);
            if (!fields || (fields >> rest) || size < 1 || size > 256 || at == names.end()) {
                std::cerr << masks_path.string() << ": \"" << line << "\" is not an icon of the set and a size\n";
                ++problems;
                continue;
            }
            const std::string path = kelv::svg_mask_path("vorna/icons/" + name + ".svg", size, size);
            if (!drawn.insert(path).second) continue;
            std::string rows = draw_mask(docs[size_t(at - names.begin())], size);
            if (rows.empty()) {
                std::cerr << masks_path.string() << ": " << name << " cannot be drawn at " << size << '\n';
                ++problems;
            }
            masks.push_back({path, std::move(rows)});
        }
    }
    if (problems > 0) {
        std::filesystem::remove(output, ec);
        return 1;
    }

    std::ostringstream code;
    code << "// Generated by icon_gen from the UI kit's icon folder; do not edit.\n"
         << "#include \"uikit/icons.h\"\n\n"
         << "namespace vorna::uikit {\n\nnamespace {\n\nconstexpr IconEntry entries[] = {\n";
    for (size_t i = 0; i < names.size(); ++i)
        code << "    {" << literal("vorna/icons/" + names[i] + ".svg") << ", std::string_view(" << literal(docs[i])
             << ", " << docs[i].size() << ")},\n";
    code << "};\n\nconstexpr IconEntry masks[] = {\n";
    for (const auto& mask : masks)
        code << "    {" << literal(mask.path) << ", std::string_view(" << literal(mask.rows) << ", " << mask.rows.size()
             << ")},\n";
    if (masks.empty()) code << "    {{}, {}},\n";
    code << "};\n\n}  // namespace\n\nstd::span<const IconEntry> embedded_icons() { return entries; }\n\n"
         << "std::span<const IconEntry> embedded_icon_masks() { return std::span(masks).first(" << masks.size()
         << "); }\n\n"
         << "}  // namespace vorna::uikit\n";
    std::string tmp = output.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << code.str();
        if (!out) {
            std::cerr << output.string() << ": cannot be written\n";
            return 1;
        }
    }
    std::filesystem::rename(tmp, output, ec);
    if (ec) {
        std::cerr << output.string() << ": " << ec.message() << '\n';
        return 1;
    }
    return 0;
}
