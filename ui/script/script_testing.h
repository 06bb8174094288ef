// What the scripted-run tests share: JSON from a literal and whole files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/json/json_reader.h"

namespace vorna::ui::script_testing {

inline core::json::JsonValue json(std::string_view text) { return core::json::parse_json_value(text).value(); }

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace vorna::ui::script_testing
