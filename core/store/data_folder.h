// Where the explorer keeps its state inside the application's data folder:
// the stores, the model files, the FFmpeg build and the records of its work.
#pragma once

#include <filesystem>

namespace vorna::core {

// <data folder>/explorer
inline std::filesystem::path explorer_folder(const std::filesystem::path& data_folder) {
    return data_folder / "explorer";
}

} // namespace vorna::core
