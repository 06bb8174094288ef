// The semantic search card of the Content Index Settings sheet, drawn for
// each state the optional downloads report and used by clicks.
#include "ui/sheets/semantic_card.h"

#include <gtest/gtest.h>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/sheets/download_offer_sheet.h"

namespace vorna::ui {
namespace {

using A = core::SemanticAvailability;
using Kind = core::SemanticInstallState::Kind;
using testing::ExplorerHarness;
using testing::ScopedEnv;
constexpr std::uint64_t mib = 1 << 20;

struct CardCase {
    A availability;
    std::optional<core::SemanticInstallState> state;
    std::string english;                  // the status line in English
    std::optional<std::string> button_id; // none: no button
    core::TextId label = 0;
};

const CardCase card_cases[] = {
    {A::download_required, std::nullopt, "Model download required (about 300MB)", "index:model-download",
     core::text::download_model},
    {A::without_image_audio, std::nullopt, "In use (no image and audio model, about 300MB)", "index:model-download",
     core::text::get_image_audio_model},
    {A::without_transcription, std::nullopt, "In use (no transcription model, about 300MB)", "index:model-download",
     core::text::get_transcription_model},
    {A::installed, std::nullopt, "Installed", std::nullopt},
    {A::download_required, core::SemanticInstallState{.kind = Kind::Checking},
     "Preparing to download the semantic search models", "index:model-cancel", core::text::model_download_cancel},
    {A::download_required, core::SemanticInstallState{.kind = Kind::Running, .done = 30 * mib, .total = 300 * mib},
     "Downloading model, 10% (30MB/300MB)", "index:model-cancel", core::text::model_download_cancel},
    {A::download_required, core::SemanticInstallState{.kind = Kind::Failed, .problem = core::InstallProblem::Cancelled},
     "", "index:model-download", core::text::try_again},
    {A::download_required, core::SemanticInstallState{.kind = Kind::NoSpace, .done = 900 * mib, .total = 100 * mib}, "",
     "index:model-download", core::text::try_again},
    {A::installed, core::SemanticInstallState{.kind = Kind::Finished}, "Installed", std::nullopt},
};

TEST(SemanticModelAction, EachStateHasItsLineAndButtonInEveryLanguage) {
    for (const CardCase& c : card_cases) {
        const core::StatusLine status = core::semantic_install_message(c.availability, 300 * mib, c.state);
        const SemanticModelAction english = semantic_model_action(status, core::UiLanguage::English);
        if (!c.english.empty()) {
            EXPECT_EQ(english.text, c.english);
        }
        EXPECT_EQ(english.button_id, c.button_id) << english.text;
        for (std::uint8_t l = 0; l < 6; ++l) {
            const auto language = static_cast<core::UiLanguage>(l);
            const SemanticModelAction action = semantic_model_action(status, language);
            EXPECT_EQ(action.text, status.message.render(language));
            EXPECT_EQ(action.text.find('{'), std::string::npos) << action.text;
            EXPECT_EQ(action.button_id, c.button_id);
            EXPECT_EQ(action.label, c.button_id ? std::string(core::ui_text(language, c.label)) : std::string());
            if (language != core::UiLanguage::English) {
                EXPECT_NE(action.text, english.text) << int(l);
            }
        }
    }
}

class SemanticCard : public ::testing::Test {
protected:
    vorna::testing::TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    core::PromptInput states;
    int starts = 0;
    kelv::Entity<ExplorerView> view = h.open(temp.make_folder("place").string());
    kelv::WindowId w = h.last_window;

    void SetUp() override {
        states.model_bytes = 300 * mib;
        h.t.app().set_global(OptionalDownloads{.states = [this] { return states; }, .start = [this] { ++starts; }});
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_index_settings(v, cx); });
    }
    void redraw() {
        h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    }
    bool shown(const std::string& id) { return h.t.bounds_of(w, id).has_value(); }
    std::string status() {
        const kelv::Element* element = h.t.window(w).element_by_id("index:model-status");
        return element && element->accessibility ? element->accessibility->label : "<no status>";
    }
};

TEST_F(SemanticCard, DownloadsFollowsTheProgressWithCancelAndEndsInstalledWithoutAButton) {
    ASSERT_TRUE(shown("index:meaning"));
    EXPECT_EQ(status(), "Model download required (about 300MB)");
    h.t.click_id(w, "index:model-download");
    EXPECT_EQ(starts, 1);

    states.semantic_state = core::SemanticInstallState{.kind = Kind::Running, .done = 5 * mib, .total = 10 * mib};
    redraw();
    EXPECT_EQ(status(), "Downloading model, 50% (5MB/10MB)");
    EXPECT_TRUE(shown("index:model-cancel"));
    EXPECT_FALSE(shown("index:model-download"));

    states.semantic_state = core::SemanticInstallState{.kind = Kind::Failed, .problem = core::InstallProblem::Cancelled};
    redraw();
    ASSERT_TRUE(shown("index:model-download")) << status();
    h.t.click_id(w, "index:model-download");
    EXPECT_EQ(starts, 2) << "Try Again starts the downloads again";

    states.availability = A::installed;
    states.semantic_state = core::SemanticInstallState{.kind = Kind::Finished};
    redraw();
    EXPECT_EQ(status(), "Installed");
    EXPECT_FALSE(shown("index:model-download"));
    EXPECT_FALSE(shown("index:model-cancel"));
    // The redraws that followed the download end once it has.
    h.t.advance_clock(std::chrono::milliseconds(300));
    h.t.run_until_parked();
}

TEST_F(SemanticCard, SaysIndexingIsSlowOnlyWithoutAGraphicsCardOnceTheModelsCanBeHad) {
    // Opening the sheet asked; this build's engines run on the processor only.
    EXPECT_EQ(h.read(view).index_edits->gpu_available, GpuAvailability::not_available);
    const struct {
        A availability;
        GpuAvailability gpu;
        bool shown;
    } cases[] = {
        {A::download_required, GpuAvailability::not_available, true},
        {A::installed, GpuAvailability::not_available, true},
        {A::without_transcription, GpuAvailability::not_available, true},
        {A::installed, GpuAvailability::available, false},
        {A::installed, GpuAvailability::unknown, false},
        {A::no_data_folder, GpuAvailability::not_available, false},
        {A::unsupported, GpuAvailability::not_available, false},
    };
    for (const auto& c : cases) {
        states.availability = c.availability;
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.index_edits->gpu_available = c.gpu;
            cx.notify();
        });
        EXPECT_EQ(shown("index:gpu-note"), c.shown) << int(c.availability) << " " << int(c.gpu);
    }
    states.availability = A::installed;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.index_edits->gpu_available = GpuAvailability::not_available;
        cx.notify();
    });
    const kelv::Element* note = h.t.window(w).element_by_id("index:gpu-note");
    ASSERT_TRUE(note && note->accessibility);
    EXPECT_EQ(note->accessibility->label, "Indexing takes a long time because there is no dedicated graphics card.");
    // Under the status line, inside the card.
    const auto card = h.t.bounds_of(w, "index:meaning");
    const auto line = h.t.bounds_of(w, "index:model-status");
    const auto below = h.t.bounds_of(w, "index:gpu-note");
    ASSERT_TRUE(card && line && below);
    EXPECT_GE(below->origin.y, line->origin.y + line->size.height);
    EXPECT_LE(below->origin.y + below->size.height, card->origin.y + card->size.height);
}

TEST_F(SemanticCard, HoldsTheMediaToolsRowBelowTheModels) {
    const auto card = h.t.bounds_of(w, "index:meaning");
    const auto models = h.t.bounds_of(w, "index:model-status");
    const auto tools = h.t.bounds_of(w, "index:ffmpeg");
    ASSERT_TRUE(card && models && tools);
    EXPECT_GT(tools->origin.y, models->origin.y);
    EXPECT_GE(tools->origin.y, card->origin.y);
    EXPECT_LE(tools->origin.y + tools->size.height, card->origin.y + card->size.height);
}

TEST(GpuCheck, AViewGoneBeforeTheAnswerTakesNothing) {
    vorna::testing::TempFolder temp;
    ExplorerHarness h{temp / "data"};
    std::optional<kelv::Entity<ExplorerView>> view = h.t.app().new_entity<ExplorerView>(
        [&](ExplorerView::Cx& cx) { return ExplorerView::make({.folder = temp.path().string()}, h.services, cx); });
    view->update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { open_index_settings(v, cx); });
    const kelv::WeakEntity<ExplorerView> weak = view->downgrade();
    view.reset();
    h.t.run_until_parked();
    EXPECT_FALSE(weak.upgrade());
}

} // namespace
} // namespace vorna::ui
