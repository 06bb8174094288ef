#include "core/app/launcher_texts.h"

#include <array>
#include <set>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/text/placeholders.h"

namespace vorna::core {
namespace {

constexpr UiLanguage all_languages[] = {UiLanguage::Korean,  UiLanguage::English, UiLanguage::Japanese,
                                        UiLanguage::Spanish, UiLanguage::French,  UiLanguage::German};

TEST(LauncherTexts, MediaPlayerRowsInEveryLanguage) {
    struct Case {
        std::uint8_t id;
        std::array<std::string_view, 6> texts;
    };
    const Case cases[] = {
        {80, {"재생", "Play", "再生", "Reproducir", "Lire", "Abspielen"}},
        {84, {"처음으로", "Back to start", "先頭へ", "Al inicio", "Au début", "Zum Anfang"}},
        {88,
         {"맞은 구간 {range}", "Matched segment {range}", "一致した区間 {range}", "Tramo coincidente {range}",
          "Passage trouvé {range}", "Gefundener Abschnitt {range}"}},
        {91,
         {"소리 출력 장치를 열 수 없습니다.", "The audio output device cannot be opened.",
          "音声出力デバイスを開けません。", "No se puede abrir el dispositivo de salida de audio.",
          "Impossible d'ouvrir la sortie audio.", "Das Audioausgabegerät kann nicht geöffnet werden."}},
        {94,
         {"색인 설정", "Index settings", "インデックス設定", "Ajustes del índice", "Réglages de l'index",
          "Index-Einstellungen"}},
    };
    for (const Case& c : cases)
        for (std::size_t l = 0; l < 6; ++l)
            EXPECT_EQ(launcher_text(all_languages[l], c.id), c.texts[l]) << int(c.id);
}

TEST(LauncherTexts, EnglishLauncherRowsAsGiven) {
    const std::pair<std::uint8_t, std::string_view> cases[] = {
        {0, "Name Search"},
        {2, "App or file name, or a calculation"},
        {23, "Show in Vorna"},
        {52, "supplier quote kind:pdf"},
        {64, "The supported variables are {argument}, {clipboard} and {selection}."},
        {78, "No text to preview"},
        {79, "Media playback"},
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ(launcher_text(UiLanguage::English, id), text);
}

// Every row is filled in every language with valid UTF-8, and a translation
// keeps exactly the placeholders of its English text.
TEST(LauncherTexts, EveryRowIsCompleteAndKeepsItsPlaceholders) {
    auto placeholders = [](std::string_view text) {
        std::multiset<std::string> names;
        for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
            const std::size_t close = text.find('}', open);
            if (close != std::string_view::npos) names.insert(std::string(text.substr(open, close - open + 1)));
        }
        return names;
    };
    for (std::size_t id = 0; id < launcher_text_count; ++id) {
        const auto english = launcher_text(UiLanguage::English, static_cast<std::uint8_t>(id));
        for (UiLanguage language : all_languages) {
            const auto text = launcher_text(language, static_cast<std::uint8_t>(id));
            EXPECT_FALSE(text.empty()) << id << " " << int(language);
            EXPECT_TRUE(base::is_valid_utf8(text)) << id;
            EXPECT_EQ(placeholders(text), placeholders(english)) << id << " " << text;
        }
    }
    EXPECT_EQ(launcher_text(UiLanguage::Korean, 95), "");
    EXPECT_EQ(launcher_text(UiLanguage::English, 255), "");
    EXPECT_EQ(launcher_text(static_cast<UiLanguage>(6), 0), "");
}

} // namespace
} // namespace vorna::core
