// The semantic answers and the offer of the optional downloads in the real
// program on a private X server: "Suggest Tags" on an indexed document shows
// its tag buttons and one gives the tag; a data folder without the models
// offers them by itself at start-up, and "Don't Show Again" is kept, also
// when content search is chosen; a build that has no digests or download
// address for a component offers it nowhere and its card says why, and its
// item menus leave out the entries that need the semantic engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/search/document_categories.h"
#include "core/digest/sha256.h"
#include "core/stores/index_settings.h"
#include "core/stores/tag_store.h"
#include "core/update/model_table.h"
#include "testing/explorer_on_x11.h"
#include "testing/served_models.h"
#include "testing/tiny_models.h"

namespace vorna::ui::e2e {
namespace {

using Strings = std::vector<std::string>;

class SuggestTagsOnX11 : public ExplorerOnX11 {};

// The stored (Korean) tag of the category shown under this English name.
std::string suggested_tag_named(std::string_view english) {
    for (const char* key : {"contract", "estimate", "receipt", "meeting", "report", "technical", "reservation", "study"})
        if (content::category_label(core::UiLanguage::English, key) == english)
            return content::category_label(core::UiLanguage::Korean, key);
    return "<no category " + std::string(english) + ">";
}

TEST_F(SuggestTagsOnX11, ATagButtonOfAnIndexedDocumentGivesItThatTag) {
    temp.write_file("start/minutes.txt", "Meeting minutes: the attendees agreed on the agenda, decisions and the "
                                         "action items for next week.");

    std::optional<IndexedWindow> opened = open_indexed_window();
    ASSERT_TRUE(opened);
    const std::string& window = opened->window;
    const std::optional<std::uint32_t> id = opened->id;

    choose_from_row_menu(window, "minutes.txt", "Suggest Tags");

    // The closest categories, one button each.
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "semantic-tag-2"; })) << output();
    Strings labels;
    for (const DumpNode& n : newest_window_nodes())
        if (n.element_id.starts_with("semantic-tag-")) labels.push_back(n.label);
    ASSERT_EQ(labels.size(), 3u) << ::testing::PrintToString(labels);
    for (const std::string& label : labels) EXPECT_TRUE(label.starts_with("Add tag ")) << label;
    screenshot(*id, "suggest-tags.png");

    const std::string picked = labels[0].substr(std::string("Add tag ").size());
    click_node(window, [](const DumpNode& n) { return n.element_id == "semantic-tag-0"; });
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = newest_window_nodes();
        return std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id.starts_with("semantic-tag-"); });
    })) << "a tag button closes the sheet\n" << output();

    const std::filesystem::path tags_file = temp / "data/explorer/tags.json";
    const Strings tags = core::TagStore::open(tags_file).tags_of((start / "minutes.txt").string()).value_or(Strings{});
    EXPECT_EQ(tags, Strings{suggested_tag_named(picked)}) << read_text(tags_file);
    screenshot(*id, "suggest-tags-given.png");
}

class DownloadOfferOnX11 : public ExplorerOnX11 {};

TEST_F(DownloadOfferOnX11, AFolderWithoutTheModelsIsOfferedThemAtStartUpUntilDontShowAgain) {
    const vorna::testing::ServedModels served;
    Strings environment = served.environment();
    environment.push_back("VORNA_DEV_NO_STARTUP_OFFER="); // this window is the one that offers
    RunningChild program = launch({start.string()}, environment);
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);

    const std::optional<DumpNode> never =
        find_node([](const DumpNode& n) { return n.element_id == "semantic-prompt:never"; });
    ASSERT_TRUE(never) << "the offer opens by itself\n" << output();
    EXPECT_EQ(never->label, "Don't Show Again");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "semantic-prompt:install"; }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    screenshot(*id, "download-offer-start-up.png");

    click_node(window, [](const DumpNode& n) { return n.element_id == "semantic-prompt:never"; });
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = newest_window_nodes();
        return std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id.starts_with("semantic-prompt:"); });
    })) << "the answer closes the offer\n" << output();

    const std::filesystem::path settings = temp / "data/explorer/index-settings.json";
    ASSERT_TRUE(eventually([&] {
        const auto stored = core::IndexSettings::load_or_default(settings);
        return stored && stored->semantic_prompt_off;
    })) << read_text(settings);
    for (const std::string& name : served.names)
        EXPECT_FALSE(std::filesystem::exists(temp / "data/explorer/content-search" / name)) << "nothing was fetched";
    screenshot(*id, "download-offer-answered.png");
}

TEST_F(DownloadOfferOnX11, DontShowAgainAlsoKeepsTheOfferClosedWhenContentSearchIsChosen) {
    const vorna::testing::ServedModels served;
    core::IndexSettings off = core::IndexSettings{};
    off.semantic_prompt_off = true;
    ASSERT_TRUE(core::IndexSettings::update_locked(temp / "data/explorer/index-settings.json", core::IndexSettings{}, off));
    Strings environment = served.environment();
    environment.push_back("VORNA_DEV_NO_STARTUP_OFFER=");
    RunningChild program = launch({start.string()}, environment);
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // The offer would open in the same update that shows the new mode.
    choose_content_search(window);
    const std::vector<DumpNode> nodes = latest_nodes();
    EXPECT_TRUE(std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id.starts_with("semantic-prompt:"); }))
        << output();
}

// The compiled table: its sizes, no digests; and no FFmpeg address (the
// test build is configured without one) with no FFmpeg on the machine.
TEST_F(DownloadOfferOnX11, ABuildWithoutDownloadSourcesOffersNothingAndItsCardsSaySo) {
    const std::filesystem::path no_tools = temp / "no-system-tools";
    std::filesystem::create_directories(no_tools);
    RunningChild program =
        launch({start.string()}, {"VORNA_DEV_NO_STARTUP_OFFER=", "VORNA_DEV_SYSTEM_TOOLS=" + no_tools.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // A start-up offer would cover the window and take these clicks.
    choose_content_search(window);
    const std::vector<DumpNode> searching = latest_nodes();
    EXPECT_TRUE(std::ranges::none_of(searching,
                                     [](const DumpNode& n) { return n.element_id.starts_with("semantic-prompt:"); }))
        << output();

    click_node(window, [](const DumpNode& n) { return n.element_id == "search:scope"; });
    click_node(window, [](const DumpNode& n) { return n.role == "menuitem" && n.label == "Content Index Settings"; });
    const std::optional<DumpNode> models = find_node([](const DumpNode& n) { return n.element_id == "index:model-status"; });
    ASSERT_TRUE(models) << output();
    // 309,855,456 + 554,821,056 + 574,041,195 + 885,098 bytes in whole MiB.
    EXPECT_EQ(models->label,
              "Not installed (about 1372MB). This build has no download source for the semantic search models.");
    const std::optional<DumpNode> ffmpeg = find_node([](const DumpNode& n) { return n.element_id == "index:ffmpeg-status"; });
    ASSERT_TRUE(ffmpeg) << output();
    // The placeholder pins know no size: none is shown.
    EXPECT_EQ(ffmpeg->label, "Audio and video indexing: FFmpeg required. This build has no download source for it.");
    const std::vector<DumpNode> card = latest_nodes();
    for (const char* button : {"index:model-download", "index:ffmpeg:get"})
        EXPECT_TRUE(std::ranges::none_of(card, [&](const DumpNode& n) { return n.element_id == button; })) << button;
    screenshot(*id, "no-download-source.png");
}

// Without the models and a source for them the semantic engine cannot run:
// an item's menu offers neither of the two entries that need it, and the
// rest of the menu is as it is elsewhere.
TEST_F(DownloadOfferOnX11, ABuildWithoutModelSourcesOffersNoSemanticEntry) {
    temp.write_file("start/minutes.txt", "Meeting minutes.");
    RunningChild program = launch({start.string()}, {"VORNA_DEV_NO_STARTUP_OFFER="});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    const std::optional<DumpNode> row =
        find_node([](const DumpNode& n) { return n.role == "row" && n.label == "minutes.txt"; });
    ASSERT_TRUE(row) << output();
    ASSERT_TRUE(press_at(window, *row, "1"));
    ASSERT_TRUE(press_at(window, *row, "3"));
    ASSERT_TRUE(settled_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "Get Info"; }))
        << output();
    std::vector<std::string> entries;
    for (const DumpNode& n : latest_nodes())
        if (n.role == "menuitem") entries.push_back(n.label);
    const auto offered = [&](std::string_view entry) { return std::ranges::find(entries, entry) != entries.end(); };
    EXPECT_TRUE(offered("Add Tags…")) << ::testing::PrintToString(entries);
    for (const char* entry : {"Suggest Tags", "Find Similar Files"})
        EXPECT_FALSE(offered(entry)) << entry << " in " << ::testing::PrintToString(entries);
    screenshot(*id, "no-model-source-menu.png");
}

} // namespace
} // namespace vorna::ui::e2e
