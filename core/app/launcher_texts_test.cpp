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

// Every id in English, in id order: the ids keep their texts, whichever
// catalog rows hold them.
TEST(LauncherTexts, EnglishRowsAsGiven) {
    const std::string_view english[launcher_text_count] = {
        "Name Search", "Content Search", "App or file name, or a calculation",
        "Something you remember, a scene or a sound", "Recent Searches", "Suggestions", "Examples", "Web Search",
        "Apps", "Names", "Videos", "Documents", "Images", "Audio", "Application", "Search", "Calculator",
        "Web Search", "Web Address", "Folder", "File", "Open", "Show in Folder", "Show in Vorna", "Search",
        "Copy Result", "Search the Web", "Open in Browser", "Switch Tab", "Continue with Result", "Close",
        "Searching", "Type to Search", "Enter the name of an app or a file.", "No apps found.", "No files found.",
        "Try other words or another kind.", "Content Search Unavailable", "The content index is not supported here.",
        "Could not open it.", "Could not save the usage history. Trying again.", "Search", "Search Scope", "Results",
        "Remove Recent Search", "Hide Suggested App", "Open Vorna", "Global Search", "Settings", "Check for Updates",
        "Quit Vorna", "beach house booking", "supplier quote kind:pdf", "Quick Links", "Commands", "Quick Link",
        "Vorna Command", "Run", "Save as Quick Link", "Open Vorna Settings", "Content Index Settings",
        "Manage Quick Links", "Enter a name for the quick link.",
        "Enter an http or https web address or an absolute file path.",
        "The supported variables are {argument}, {clipboard} and {selection}.",
        "File and folder paths cannot contain variables.", "Choose the app to open it with again.",
        "Could not open the quick link.", "Enter the text to put in the link.", "Search terms or a value", "Cancel",
        "Open", "No Indexed Folders", "Add a folder to search in the content index settings.",
        "No matching content found.", "Try other words or wait for indexing to finish.", "Nothing Selected",
        "The file could not be found.", "No text to preview", "Media playback", "Play", "Pause", "Play again",
        "Back to segment", "Back to start", "Back 10 seconds", "Forward 10 seconds", "Playback position",
        "Matched segment {range}", "FFmpeg is needed to play this file.", "This file cannot be played.",
        "The audio output device cannot be opened.", "Show", "Hide", "Index settings",
    };
    for (std::size_t id = 0; id < launcher_text_count; ++id)
        EXPECT_EQ(launcher_text(UiLanguage::English, static_cast<std::uint8_t>(id)), english[id]) << id;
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
