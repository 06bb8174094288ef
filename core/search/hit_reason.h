// Why a semantic hit is close in meaning, as its result row says it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/text/ui_language.h"

namespace vorna::core {

// The reason in `language` for a hit of vector kind `semantic_kind` (the kind
// plus one: 1 document, 2 picture, 3 video scene, 4 sound piece) matched at
// `seconds` into a video or a recording: "Scene 1:05", "Similar in content".
std::string semantic_hit_reason(UiLanguage language, std::uint8_t semantic_kind, std::optional<double> seconds);

} // namespace vorna::core
