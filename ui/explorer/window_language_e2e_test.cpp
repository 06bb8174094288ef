// A window in a language other than Korean shows no Korean text, the
// failures of file work included: copying a FIFO fails in the core's copy,
// whose reason reaches the window's failure sheet in the window's language.
// The Save Workspace sheet then counts its one pane and one tab. English,
// German, French and Japanese windows each get a run. A new document of the
// New menu is named in the window's language.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/utf8.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

// Hangul syllables, jamo and compatibility jamo.
bool holds_hangul(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const std::size_t length = base::decode_utf8(text, at, c);
        if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F)) return true;
        at += length == 0 ? 1 : length;
    }
    return false;
}

// Every node of the window's dump whose text holds Hangul, as "id: text" lines.
std::string hangul_nodes(const std::vector<DumpNode>& nodes) {
    std::string found;
    for (const DumpNode& n : nodes) {
        if (holds_hangul(n.label) || holds_hangul(n.value)) found += n.element_id + ": " + n.label + " " + n.value + "\n";
    }
    return found;
}

struct LanguageCase {
    const char* code;
    const char* cannot_copy; // the catalog's sentence for a file of a kind that cannot be copied
    const char* failure_title;
    const char* save_workspace; // the More menu's item
    const char* arrangement;    // the Save Workspace sheet's summary of one pane with one tab
};

class WindowLanguage : public ExplorerOnX11, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(WindowLanguage, AFailedCopyAndTheSaveWorkspaceSheetShowNoKorean) {
    const LanguageCase& language = GetParam();
    ASSERT_EQ(::mkfifo((start / "pipe").c_str(), 0600), 0);
    const fs::path into = start / "into";
    fs::create_directories(into);

    RunningChild program = launch({start.string()}, {std::string("VORNA_LANG=") + language.code});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    ASSERT_TRUE(find_node(row_named("pipe"))) << output();
    EXPECT_EQ(hangul_nodes(newest_window_nodes()), "") << "the window as it opens";

    click_node(window_id, row_named("pipe"));
    ASSERT_TRUE(find_node(selected_row_named("pipe"))) << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+c"}));
    const std::optional<DumpNode> folder = find_node(row_named("into"));
    ASSERT_TRUE(folder) << output();
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(folder->x + 40)),
                         std::to_string(static_cast<int>(folder->y + folder->height / 2))}) &&
                xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(newest_window_nodes(), row_named("pipe")); }))
        << "the empty folder is shown";
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+v"}));

    const std::optional<DumpNode> detail = newest_window_node([](const DumpNode& n) {
        return n.element_id == "message-detail" && n.label.find("pipe") != std::string::npos;
    });
    ASSERT_TRUE(detail) << output();
    EXPECT_NE(detail->label.find(language.cannot_copy), std::string::npos) << detail->label;
    EXPECT_TRUE(newest_window_node([&](const DumpNode& n) { return n.label == language.failure_title; })) << output();
    EXPECT_EQ(hangul_nodes(newest_window_nodes()), "") << "the window with the failure sheet";
    EXPECT_FALSE(fs::exists(into / "pipe"));
    screenshot(*window, std::string("fifo-copy-failed-") + language.code + ".png");

    // The layout summary says one pane and one tab in the singular.
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(newest_window_nodes(), [](const DumpNode& n) {
        return n.element_id == "message-detail";
    }); })) << output();
    click_settled_node(window_id, [](const DumpNode& n) { return n.element_id == "cmd:more"; });
    click_menu_item(window_id, language.save_workspace);
    EXPECT_TRUE(newest_window_node([&](const DumpNode& n) { return n.label == language.arrangement; })) << output();
    EXPECT_EQ(hangul_nodes(newest_window_nodes()), "") << "the window with the Save Workspace sheet";
    screenshot(*window, std::string("save-workspace-") + language.code + ".png");
}

class NewDocumentLanguage : public ExplorerOnX11 {};

TEST_F(NewDocumentLanguage, AnEnglishWindowsNewWordDocumentsAreNamedInEnglish) {
    RunningChild program = launch({start.string()}, {"VORNA_LANG=en"});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    ASSERT_TRUE(find_node(row_named("note.txt"))) << output();

    for (const char* name : {"New Word Document.docx", "New Word Document (2).docx"}) {
        click_settled_node(window_id, [](const DumpNode& n) { return n.element_id == "cmd:new"; });
        click_menu_item(window_id, "New Word Document");
        // The new document is listed and offered for renaming under its name.
        ASSERT_TRUE(find_node(row_named(name))) << output();
        ASSERT_TRUE(newest_window_node([&](const DumpNode& n) { return n.label == name && n.role == "note"; }))
            << output();
        EXPECT_TRUE(fs::is_regular_file(start / name));
        EXPECT_EQ(hangul_nodes(newest_window_nodes()), "") << "the window with the Rename sheet";
        ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Escape"}));
        ASSERT_TRUE(eventually([&] { return std::ranges::none_of(newest_window_nodes(), [](const DumpNode& n) {
            return n.element_id == "dialog-scrim";
        }); })) << output();
    }
    EXPECT_FALSE(fs::exists(start / "새 Word 문서.docx"));
}

INSTANTIATE_TEST_SUITE_P(
    NonKoreanWindows, WindowLanguage,
    ::testing::Values(LanguageCase{"en", "This kind of file cannot be copied.", "Could not copy the items",
                                   "Save Current Workspace…", "No Split, 1 pane, 1 tab"},
                      LanguageCase{"de", "Diese Art von Datei kann nicht kopiert werden.",
                                   "Die Objekte konnten nicht kopiert werden", "Aktuellen Arbeitsbereich sichern…",
                                   "Keine Teilung, 1 Bereich, 1 Tab"},
                      LanguageCase{"fr", "Ce type de fichier ne peut pas être copié.", "Impossible de copier les éléments",
                                   "Enregistrer l'espace de travail actuel…", "Sans séparation, 1 volet, 1 onglet"},
                      LanguageCase{"ja", "コピーできない種類のファイルです。", "項目をコピーできませんでした",
                                   "現在のワークスペースを保存…", "分割なし、1ペイン、1タブ"},
                      LanguageCase{"es", "Este tipo de archivo no se puede copiar.", "No se pudieron copiar los elementos",
                                   "Guardar el espacio de trabajo actual…", "Sin división, 1 panel, 1 pestaña"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.code); });

} // namespace
} // namespace vorna::ui
