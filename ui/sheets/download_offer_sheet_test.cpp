// The offer of the optional search downloads over made-up install states:
// when it opens, what it says while states change, and what its buttons do
// to the real index settings file.
#include "ui/sheets/download_offer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/stores/index_settings.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/semantic_prompt.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;
using core::SemanticAvailability;

constexpr std::uint64_t offer_mib = 1024 * 1024;

void offer_texts_of(const kelv::Element& element, std::vector<std::string>& out) {
    if (const auto* text = dynamic_cast<const kelv::TextElement*>(&element)) out.push_back(text->text);
    for (const kelv::AnyElement& child : element.children)
        if (child) offer_texts_of(*child, out);
}

class DownloadOfferSheet : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ScopedEnv unscripted{"VORNA_UI_SCRIPT", std::nullopt};
    ExplorerHarness h{temp / "data"};
    core::PromptInput states; // what the installers report, changed by the test
    int starts = 0;
    kelv::Entity<ExplorerView> view = h.open(temp.make_folder("place").string());
    kelv::WindowId w = h.last_window;

    void SetUp() override {
        h.t.app().set_global(OptionalDownloads{.states = [this] { return states; }, .start = [this] { ++starts; }});
    }
    void ask(bool requested) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { maybe_open_semantic_prompt(v, requested, cx); });
    }
    void redraw() {
        h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    }
    const sheet::DownloadOffer* offer() {
        return h.read(view).sheet ? h.read(view).sheet->get_if<sheet::DownloadOffer>() : nullptr;
    }
    bool shown(const std::string& id) { return h.t.bounds_of(w, id).has_value(); }
    std::vector<std::string> texts(const std::string& id) {
        std::vector<std::string> out;
        if (const kelv::Element* element = h.t.window(w).element_by_id(id)) offer_texts_of(*element, out);
        return out;
    }
    std::string title() {
        const std::vector<std::string> all = texts("dialog-scrim");
        return all.empty() ? "" : all.front();
    }
    // The buttons, left to right.
    Strings buttons() {
        std::vector<std::pair<float, std::string>> placed;
        for (const char* id : {"semantic-prompt:never", "semantic-prompt:close", "semantic-prompt:install"})
            if (auto bounds = h.t.bounds_of(w, id)) placed.emplace_back(bounds->left(), id);
        std::ranges::sort(placed);
        Strings ids;
        for (auto& [x, id] : placed) ids.push_back(id.substr(std::string("semantic-prompt:").size()));
        return ids;
    }
    bool prompt_off_on_disk() {
        return core::IndexSettings::load_or_default(temp / "data/explorer/index-settings.json")->semantic_prompt_off;
    }
};

TEST_F(DownloadOfferSheet, WhatItOffersFollowsWhatIsMissing) {
    struct Case {
        const char* name;
        core::PromptInput states;
        bool requested;
        std::string title;
        std::string body;
        Strings buttons;
    };
    const Case cases[] = {
        {"both missing, asked for",
         {.ffmpeg_needed = true, .ffmpeg_bytes = 80 * offer_mib, .availability = SemanticAvailability::download_required,
          .model_bytes = 700 * offer_mib},
         true, "Install Semantic Search Models",
         "Install the semantic search models (about 700MB) and FFmpeg (about 80 MB) to also find content with similar "
         "meaning and to index audio and video. You can install them later in Content Index Settings.",
         {"close", "install"}},
        {"FFmpeg only, at start-up",
         {.ffmpeg_needed = true, .ffmpeg_bytes = 3 * offer_mib + 5, .availability = SemanticAvailability::installed},
         false, "Install FFmpeg",
         "Install FFmpeg (about 3 MB) to index audio and video. You can install it later in Content Index Settings.",
         {"never", "close", "install"}},
        {"500 KB of models count as 1 MB",
         {.availability = SemanticAvailability::without_transcription, .model_bytes = 500 * 1024}, true,
         "Install Semantic Search Models",
         "Install the semantic search models (about 1MB) to also find content with similar meaning. You can install "
         "them later in Content Index Settings.",
         {"close", "install"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states = c.states;
        ask(c.requested);
        ASSERT_TRUE(offer());
        EXPECT_EQ(offer()->requested, c.requested);
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(texts("semantic-prompt:body"), Strings{c.body});
        EXPECT_EQ(buttons(), c.buttons);
        EXPECT_NE(h.t.window(w).element_by_id("semantic-prompt:status"), nullptr) << "present without lines";
        EXPECT_TRUE(texts("semantic-prompt:status").empty()) << "nothing started yet";
        h.t.click_id(w, "semantic-prompt:close");
        EXPECT_FALSE(h.read(view).sheet);
        EXPECT_EQ(starts, 0);
    }
}

TEST_F(DownloadOfferSheet, EverythingInstalledSaysSoInGreenOffersOnlyCloseAndNeverOpensByItself) {
    states = {.availability = SemanticAvailability::installed};
    ask(false);
    ask(true);
    EXPECT_FALSE(h.read(view).sheet) << "nothing is missing";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, sheet::DownloadOffer{}, cx); });
    EXPECT_EQ(texts("semantic-prompt:body"), Strings{"All files needed for search are installed."});
    EXPECT_EQ(texts("semantic-prompt:status"), Strings{"Installed"});
    const kelv::Element* status = h.t.window(w).element_by_id("semantic-prompt:status");
    ASSERT_TRUE(status && status->children.size() == 1);
    EXPECT_EQ(status->children[0]->style.text.color, uikit::hsla(h.read(view).palette.green));
    EXPECT_EQ(buttons(), Strings{"close"});
    h.t.key(w, "enter");
    EXPECT_TRUE(h.read(view).sheet) << "Enter does nothing here";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    EXPECT_FALSE(h.read(view).sheet) << "confirming without Install closes";
}

TEST_F(DownloadOfferSheet, InstallStartsTheDownloadsAndTheSheetFollowsThemUntilTheyEnd) {
    states = {.availability = SemanticAvailability::download_required, .model_bytes = 300 * offer_mib};
    ask(true);
    h.t.click_id(w, "semantic-prompt:install");
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(offer()) << "the sheet stays open";

    states.semantic_state = core::SemanticInstallState{.kind = core::SemanticInstallState::Kind::Checking};
    redraw();
    EXPECT_EQ(texts("semantic-prompt:status"),
              (Strings{"Preparing to download the semantic search models",
                       "The download continues in the background if you close this window."}));
    EXPECT_EQ(buttons(), Strings{"close"});
    states.semantic_state = core::SemanticInstallState{.kind = core::SemanticInstallState::Kind::Running,
                                                       .done = 150 * offer_mib, .total = 300 * offer_mib};
    h.t.advance_clock(std::chrono::seconds(1)); // the offer's own redraws follow the download
    EXPECT_EQ(texts("semantic-prompt:status").front(), "Downloading model, 50% (150MB/300MB)");

    // A failure brings Install back; confirming then starts again.
    states.semantic_state = core::SemanticInstallState{.kind = core::SemanticInstallState::Kind::Failed,
                                                       .problem = core::InstallProblem::Cancelled};
    redraw();
    EXPECT_EQ(buttons(), (Strings{"close", "install"}));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(offer());
    h.t.advance_clock(std::chrono::seconds(1)); // nothing runs: the redraws end
}

TEST_F(DownloadOfferSheet, InstallPressedAgainKeepsOneFollowerOfTheDownloads) {
    states = {.availability = SemanticAvailability::download_required, .model_bytes = 300 * offer_mib};
    ask(true);
    h.t.advance_clock(std::chrono::seconds(10)); // the window's own one-off timers run out
    const std::size_t idle = h.t.dispatcher().pending_timers();
    const auto press = [&] { h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { start_model_downloads(v, cx); }); };
    states.semantic_state = core::SemanticInstallState{.kind = core::SemanticInstallState::Kind::Running,
                                                       .done = 1, .total = 300 * offer_mib};
    press();
    press();
    press();
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(h.t.dispatcher().pending_timers(), idle + 1) << "one follower, whatever the presses";
    h.t.advance_clock(std::chrono::seconds(1));
    EXPECT_EQ(h.t.dispatcher().pending_timers(), idle + 1);

    // Once the download ended the follower goes, and a later press starts a new one.
    states.semantic_state = core::SemanticInstallState{.kind = core::SemanticInstallState::Kind::Finished};
    h.t.advance_clock(std::chrono::seconds(1));
    EXPECT_EQ(h.t.dispatcher().pending_timers(), idle);
    press();
    EXPECT_EQ(h.t.dispatcher().pending_timers(), idle + 1);
    h.t.advance_clock(std::chrono::seconds(1));
    EXPECT_EQ(h.t.dispatcher().pending_timers(), idle);
}

TEST_F(DownloadOfferSheet, DontShowAgainIsStoredAndHoldsForChoosingContentSearchToo) {
    states = {.availability = SemanticAvailability::download_required, .model_bytes = 300 * offer_mib};
    ask(false);
    ASSERT_TRUE(offer());
    h.t.click_id(w, "semantic-prompt:never");
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_TRUE(prompt_off_on_disk());
    EXPECT_EQ(starts, 0);

    ExplorerHarness next{temp / "data"};
    next.t.app().set_global(OptionalDownloads{.states = [this] { return states; }});
    auto again = next.open((temp / "place").string());
    next.update(again, [](ExplorerView& v, ExplorerView::Cx& cx) { maybe_open_semantic_prompt(v, false, cx); });
    EXPECT_FALSE(next.read(again).sheet) << "the start-up offer is off";
    next.update(again, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:content", cx); });
    EXPECT_FALSE(next.read(again).sheet) << "nor does choosing content search";
}

TEST_F(DownloadOfferSheet, TheStartUpOfferOpensOnceARunNeverWhileRunningNorInScriptedRuns) {
    states = {.availability = SemanticAvailability::download_required, .model_bytes = 300 * offer_mib};
    {
        ScopedEnv scripted{"VORNA_UI_SCRIPT", "/tmp/script.json"};
        ask(false);
        ask(true);
        EXPECT_FALSE(h.read(view).sheet);
    }
    states.ffmpeg_state = core::FfmpegInstallState{.code = core::FfmpegInstallState::Code::downloading};
    ask(false);
    EXPECT_FALSE(h.read(view).sheet) << "a download runs";
    states.ffmpeg_state.reset();
    ask(false);
    ASSERT_TRUE(offer());
    h.t.key(w, "escape");
    EXPECT_FALSE(h.read(view).sheet);
    ask(false);
    EXPECT_FALSE(h.read(view).sheet) << "once a run";

    // A window that starts with something missing offers it by itself.
    ExplorerHarness starting{temp / "data"};
    starting.t.app().set_global(OptionalDownloads{.states = [this] { return states; }});
    auto first = starting.open((temp / "place").string());
    ASSERT_TRUE(starting.read(first).sheet);
    EXPECT_FALSE(starting.read(first).sheet->get<sheet::DownloadOffer>().requested);

    // Without a data folder there is nowhere to install: Install does nothing.
    ExplorerHarness bare{temp / "unused"};
    bare.services.data_folder.reset();
    bare.t.app().set_global(OptionalDownloads{.states = [this] { return states; }, .start = [this] { ++starts; }});
    auto lone = bare.open((temp / "place").string());
    bare.update(lone, [](ExplorerView& v, ExplorerView::Cx& cx) { maybe_open_semantic_prompt(v, true, cx); });
    bare.t.click_id(bare.last_window, "semantic-prompt:install");
    EXPECT_EQ(starts, 0);
}

} // namespace
} // namespace vorna::ui
