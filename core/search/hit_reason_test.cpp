#include "core/search/hit_reason.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

// The reason a semantic hit's row gives reads in the window's language; a
// scene or a sound piece without its time reads as a close content.
TEST(SemanticHitReason, ReadsInTheWindowsLanguage) {
    using enum UiLanguage;
    const struct {
        UiLanguage language;
        std::uint8_t kind;
        std::optional<double> seconds;
        std::string_view text;
    } cases[] = {
        {English, 1, std::nullopt, "Similar in content"},
        {German, 2, 12.0, "Ähnlicher Bildinhalt"},
        {French, 3, 65.9, "Scène 1:05"},
        {Japanese, 4, 3725.0, "音声 1:02:05"},
        {Spanish, 3, std::nullopt, "Contenido similar"},
        {Korean, 4, 5.0, "소리 0:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(semantic_hit_reason(c.language, c.kind, c.seconds), c.text) << c.text;
}

} // namespace
} // namespace vorna::core
