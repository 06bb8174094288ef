// The texts of the About window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/ui_language.h"

namespace vorna::core {

inline constexpr std::string_view product_name = "Vorna";

struct AboutInfo {
    std::string version_line;             // "Version 1.2.0 (345)" in the language
    std::string title;                    // the window title
    std::string product;                  // always "Vorna"
    std::optional<std::string> dev_label; // only for a development build
    bool operator==(const AboutInfo&) const = default;
};

AboutInfo about_info(UiLanguage language, std::string_view version, std::uint64_t build, bool development);

} // namespace vorna::core
