// The Compress sheet: the name it proposes in every language, the names it
// refuses, its message for a root folder, and the ZIP made beside the items
// under the typed name.
#include "ui/sheets/compress_sheet.h"

#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class CompressSheet : public ::testing::Test {
  protected:
    TempFolder temp;
    fs::path home = temp.make_folder("home");
    ScopedEnv home_env{"HOME", home.string()};
    ExplorerHarness h{temp / "data"};
    // The progress ticker's last tick runs, so that no task outlives the test.
    void TearDown() override { h.t.advance_clock(std::chrono::seconds(1)); }

    std::string proposed(const std::vector<std::string>& items, core::UiLanguage language) {
        h.services.language = language;
        auto view = h.open(home.string());
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            open_sheet(v, Sheet{sheet::Compress{items, home.string()}}, cx);
        });
        return input_text(h.read(view).sheets->sheet_inputs[0]);
    }
};

TEST_F(CompressSheet, ProposesTheItemsNameOrTheWordForAnArchive) {
    EXPECT_EQ(proposed({"/x/report.pdf"}, core::UiLanguage::English), "report.pdf");
    const std::vector<std::string> three = {"/x/a", "/x/b", "/x/c"};
    const std::vector<std::pair<core::UiLanguage, std::string>> words = {
        {core::UiLanguage::Korean, "압축 파일"}, {core::UiLanguage::English, "Archive"},
        {core::UiLanguage::Japanese, "書庫"},    {core::UiLanguage::Spanish, "Archivo comprimido"},
        {core::UiLanguage::French, "Archive"},   {core::UiLanguage::German, "Archiv"},
    };
    for (const auto& [language, word] : words)
        EXPECT_EQ(proposed(three, language), word);

    EXPECT_EQ(sheet::compress_sheet_message(core::UiLanguage::English, 3, "/home/me/Documents"),
              "3 items, location: Documents");
    EXPECT_EQ(sheet::compress_sheet_message(core::UiLanguage::English, 1, "/"), "1 item, location: /");
}

TEST_F(CompressSheet, RefusesBlankNamesAndSlashesAndMakesTheTypedOne) {
    const fs::path folder = temp.make_folder("files");
    temp.write_file("files/a.txt", "alpha");
    temp.write_file("files/b.txt", "beta");
    auto view = h.open(folder.string());
    const std::vector<std::string> items = {(folder / "a.txt").string(), (folder / "b.txt").string()};
    const auto confirm_with = [&](const std::string& name) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            if (!v.sheet) open_sheet(v, Sheet{sheet::Compress{items, folder.string()}}, cx);
            v.sheets->sheet_inputs[0]->set_text(name);
            cx.notify();
        });
        h.t.key(h.last_window, "enter");
    };
    for (const std::string refused : {"a/b", "a\\b", "   ", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(sheet::acceptable_archive_name(refused));
        confirm_with(refused);
        ASSERT_TRUE(h.read(view).sheet) << "the sheet stays";
        EXPECT_EQ(h.read(view).sheet->name(), "compress");
    }
    EXPECT_TRUE(sheet::acceptable_archive_name(" bundle "));

    confirm_with("bundle");
    EXPECT_FALSE(h.read(view).sheet);
    const fs::path made = folder / "bundle.zip";
    ASSERT_TRUE(fs::exists(made));
    EXPECT_EQ(vorna::testing::run_child({"unzip", "-tq", made.string()}).exit_code, 0);
    EXPECT_EQ(h.row_names(view).size(), 3u);
}

} // namespace
} // namespace vorna::ui
