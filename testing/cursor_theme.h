// A small cursor theme written by a test: each cursor a file of single-colour
// square images (one per nominal size, with its own hotspot) made by
// xcursorgen, so a shown cursor's colour and size tell which file and which
// image were used. Point XCURSOR_PATH at the folder to use it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "kelv/paint/painter.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::testing {

struct ThemeCursorImage {
    int size = 8; // nominal size, and the square's side in pixels
    int hotspot_x = 0;
    int hotspot_y = 0;
};
struct ThemeCursor {
    std::string name;
    std::uint32_t rgb = 0;
    std::vector<ThemeCursorImage> images = {{}};
};

// Writes <folder>/<theme>/cursors/<name> for each cursor.
inline void write_cursor_theme(const TempFolder& folder, const std::string& theme,
                               std::span<const ThemeCursor> cursors) {
    const auto target = folder.path() / theme / "cursors";
    std::filesystem::create_directories(target);
    for (const auto& cursor : cursors) {
        std::string config;
        for (const auto& image : cursor.images) {
            const auto side = static_cast<std::size_t>(image.size);
            std::vector<std::uint8_t> pixels(side * side * 4);
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                pixels[i] = cursor.rgb & 0xff;
                pixels[i + 1] = (cursor.rgb >> 8) & 0xff;
                pixels[i + 2] = (cursor.rgb >> 16) & 0xff;
                pixels[i + 3] = 0xff;
            }
            const auto png =
                folder.path() / (theme + "-" + cursor.name + "-" + std::to_string(image.size) + ".png");
            ASSERT_TRUE(kelv::write_png(png, pixels.data(), image.size, image.size, image.size * 4));
            config += std::to_string(image.size) + " " + std::to_string(image.hotspot_x) + " " +
                      std::to_string(image.hotspot_y) + " " + png.string() + "\n";
        }
        const auto listed = folder.write_file(theme + "-" + cursor.name + ".cfg", config);
        auto made = run_child({"xcursorgen", listed.string(), (target / cursor.name).string()});
        ASSERT_EQ(made.exit_code, 0) << made.err;
    }
}

} // namespace vorna::testing
