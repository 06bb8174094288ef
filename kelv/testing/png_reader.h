#pragma once
// Reads a PNG file back as straight RGBA rows, for tests that compare painted frames with
// pictures on disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kelv {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows without padding
};

std::optional<Picture> read_png(const std::filesystem::path& path);

}  // namespace kelv
