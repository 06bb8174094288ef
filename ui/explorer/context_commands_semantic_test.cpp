// "Find Similar Files" and "Suggest Tags": the sheet built over a real
// content index, and the commands in a window whose process runs a real
// index service (with a word-hashing engine in place of the model).
#include "ui/explorer/context_commands_semantic.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/menus/context_command.h"
#include "test_support/patience.h"
#include "testing/content_search_index.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {
namespace {

using Strings = std::vector<std::string>;
using vorna::testing::at_cosine;
using namespace std::chrono_literals;

TEST(SimilarityPercent, RoundsHalfAwayFromZeroWithinZeroToAHundred) {
    const std::pair<float, const char*> cases[] = {
        {0.125f, "13"}, {0.004f, "0"},  {0.5f, "50"}, {1.7f, "100"}, {1.0f, "100"},
        {-0.3f, "0"},   {std::numeric_limits<float>::quiet_NaN(), "0"}, {0.999f, "100"},
    };
    for (const auto& [score, expected] : cases) EXPECT_EQ(similarity_percent(score), expected) << score;
}

class SemanticSheetTest : public vorna::testing::SearchIndexTest {
protected:
    std::string at(const std::string& relative, float cosine) {
        content::StoreRequest request;
        request.vector = at_cosine(cosine);
        return add(relative, "text of " + relative, request);
    }
    sheet::SimilarFiles build(SemanticKind kind, const std::string& path, std::string folder,
                              core::UiLanguage language = core::UiLanguage::English) {
        return build_semantic_sheet(
            {.kind = kind, .path = path, .root = std::move(folder), .search = searcher(), .language = language});
    }
};

TEST_F(SemanticSheetTest, SimilarFilesComeInTheIndexsOrderWithTheirScoreAndFolderFromTheRootOnly) {
    const std::string source = at("a/source.txt", 1.0f);
    at("a/near.txt", 0.9f);
    at("a/deep/far.txt", 0.304f);
    at("b/closest.txt", 0.99f); // another indexed folder: not a candidate
    const sheet::SimilarFiles answer = build(SemanticKind::find_similar, source, root + "/a");
    EXPECT_EQ(answer.title, "Find Similar Files");
    EXPECT_FALSE(answer.message);
    Strings rows;
    for (const sheet::SimilarItem& item : answer.items) rows.push_back(item.name + " | " + item.detail);
    EXPECT_EQ(rows, (Strings{"near.txt | Similarity 90% · a", "far.txt | Similarity 30% · deep"}));
    EXPECT_EQ(answer.items.front().path, root + "/a/near.txt");
    EXPECT_TRUE(answer.tags.empty());
    EXPECT_TRUE(answer.targets.empty());

    // Alone in its folder: nothing similar; not indexed: the file cannot be asked about.
    const std::string lonely = at("c/lonely.txt", 1.0f);
    EXPECT_EQ(build(SemanticKind::find_similar, lonely, root + "/c").message, "No similar files were found.");
    const sheet::SimilarFiles unknown =
        build(SemanticKind::find_similar, temp.write_file("root/a/new.txt", "n").string(), root + "/a");
    EXPECT_EQ(unknown.message,
              "This file is unavailable because it is outside the indexed folders or has not been indexed yet.");
    EXPECT_TRUE(unknown.items.empty());
}

TEST_F(SemanticSheetTest, SuggestedTagsComeFromTheCategoriesWithLabelsInTheLanguage) {
    embedder->fixed_vectors["the signed deal"] = at_cosine(1.0f);
    embedder->fixed_vectors["계약 당사자, 의무, 해지 조건, 서명. Signed agreement, contract terms, parties and signatures."] =
        at_cosine(0.95f);
    embedder->fixed_vectors["회의 참석자, 안건, 의사 결정과 할 일. Meeting minutes with decisions and action items."] =
        at_cosine(0.9f);
    const std::string deal = add("deal.txt", "the signed deal");

    const sheet::SimilarFiles english = build(SemanticKind::suggest_tags, deal, root);
    EXPECT_EQ(english.title, "Suggest Tags");
    ASSERT_EQ(english.tags.size(), 3u);
    EXPECT_EQ((Strings{english.tags[0], english.tags[1]}), (Strings{"계약", "회의"}));
    EXPECT_EQ((Strings{english.tag_labels[0], english.tag_labels[1]}), (Strings{"Contract", "Meeting"}));
    EXPECT_EQ(english.targets, Strings{deal});
    EXPECT_EQ(english.message, "Click a tag to add it to this file.");
    EXPECT_TRUE(english.items.empty());

    const sheet::SimilarFiles korean = build(SemanticKind::suggest_tags, deal, root, core::UiLanguage::Korean);
    EXPECT_EQ(korean.tag_labels, korean.tags);
    EXPECT_EQ(korean.title, "태그 추천");

    // Every other window names the categories in its own language and gives the same Korean tags.
    const std::pair<core::UiLanguage, Strings> shown[] = {
        {core::UiLanguage::Japanese, {"契約", "会議"}},
        {core::UiLanguage::German, {"Vertrag", "Besprechung"}},
    };
    for (const auto& [language, labels] : shown) {
        const sheet::SimilarFiles answer = build(SemanticKind::suggest_tags, deal, root, language);
        EXPECT_EQ(answer.tags, english.tags);
        ASSERT_EQ(answer.tag_labels.size(), 3u);
        EXPECT_EQ((Strings{answer.tag_labels[0], answer.tag_labels[1]}), labels);
    }

    // A file the index cannot classify keeps the unavailable line and its target.
    const std::string blank = temp.write_file("root/blank.txt", "never indexed").string();
    const sheet::SimilarFiles none = build(SemanticKind::suggest_tags, blank, root);
    EXPECT_TRUE(none.tags.empty());
    EXPECT_EQ(none.targets, Strings{blank});
    EXPECT_EQ(none.message,
              "This file is unavailable because it is outside the indexed folders or has not been indexed yet.");
}

// A window over a folder of three documents, two of them near copies, in a
// process whose index service runs with the word-hashing engine.
class SemanticCommands : public ::testing::Test {
protected:
    vorna::testing::TempFolder temp;
    testing::ScopedEnv home{"HOME", temp.make_folder("home").string()};
    std::string docs = temp.make_folder("docs").string();
    std::string outside = temp.make_folder("outside").string();
    std::string twin = temp.write_file("docs/twin.txt", "river stone plan for the garden path").string();
    std::string copy = temp.write_file("docs/copy.txt", "river stone plan for the garden path").string();
    std::string other = temp.write_file("docs/other.txt", "quarterly zebra figures").string();
    std::string stray = temp.write_file("outside/stray.txt", "river stone plan").string();
    testing::ExplorerHarness h{temp / "data", {.background_threads = 2}};
    std::shared_ptr<vorna::testing::HashedWordEmbedder> engine = std::make_shared<vorna::testing::HashedWordEmbedder>();
    std::shared_ptr<ContentIndexing> indexing = std::make_shared<ContentIndexing>(
        std::function<void()>{}, [this](const std::filesystem::path&) -> std::shared_ptr<const content::Embedder> { return engine; });

    ~SemanticCommands() override {
        indexing->stop();
        h.t.advance_clock(5s);
        h.t.run_until_parked();
    }

    bool poll_until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            h.t.advance_clock(120ms);
            h.t.run_until_parked();
        }
        return true;
    }

    kelv::Entity<ExplorerView> open_indexed(const std::string& folder) {
        temp.write_file("data/explorer/index-settings.json", "{\"folders\": [\"" + docs + "\"]}");
        spawn_content_indexing(h.t.app(), indexing, h.services.data_folder, h.services.fs);
        EXPECT_TRUE(poll_until([&] {
            auto index = indexing->search_index();
            if (!indexing->running() || !index) return false;
            const auto pending = index->pending_under(docs);
            const auto vectors = index->vectors_under(docs);
            return pending && pending->empty() && vectors && vectors->size() == 3;
        }));
        return h.open(folder);
    }

    void select(const kelv::Entity<ExplorerView>& view, const std::vector<std::string>& names) {
        const Strings rows = h.row_names(view);
        bool first = true;
        for (const std::string& name : names) {
            const auto at = std::ranges::find(rows, name);
            ASSERT_NE(at, rows.end()) << name;
            h.dispatch(view, {core::ScreenCommand::SelectRow{.index = static_cast<std::uint64_t>(at - rows.begin()),
                                                             .extend = !first}});
            first = false;
        }
    }

    void run(const kelv::Entity<ExplorerView>& view, core::ContextCommand::Code code) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            run_context_command(v, core::ContextCommand(code), ContextMenuTarget::Items, cx);
        });
    }

    const sheet::SimilarFiles* answer(const kelv::Entity<ExplorerView>& view) {
        const ExplorerView& v = h.read(view);
        return v.sheet ? v.sheet->get_if<sheet::SimilarFiles>() : nullptr;
    }
};

TEST_F(SemanticCommands, AnIndexedDocumentListsItsNearCopyAndAFileOutsideTheFoldersIsTold) {
    kelv::Entity<ExplorerView> view = open_indexed(docs);
    select(view, {"twin.txt"});
    run(view, core::ContextCommand::Code::FindSimilarFiles);
    ASSERT_TRUE(poll_until([&] { return answer(view) != nullptr; }));
    ASSERT_FALSE(answer(view)->items.empty());
    EXPECT_EQ(answer(view)->items.front().path, copy);
    EXPECT_EQ(answer(view)->items.front().detail, "Similarity 100% · docs");
    EXPECT_EQ(h.read(view).commands->semantic_generation, 1u);

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{outside}}}}, cx);
    });
    select(view, {"stray.txt"});
    run(view, core::ContextCommand::Code::SuggestTags);
    ASSERT_NE(answer(view), nullptr);
    EXPECT_EQ(answer(view)->title, "Suggest Tags");
    EXPECT_EQ(answer(view)->message,
              "This file is unavailable because it is outside the indexed folders or has not been indexed yet.");
}

TEST_F(SemanticCommands, OnlyTheNewestAnswerOpensAndNeverOverAnotherSheet) {
    kelv::Entity<ExplorerView> view = open_indexed(docs);
    // Nothing or two items selected: nothing happens and no request counts.
    run(view, core::ContextCommand::Code::FindSimilarFiles);
    select(view, {"twin.txt", "copy.txt"});
    run(view, core::ContextCommand::Code::FindSimilarFiles);
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(h.read(view).commands->semantic_generation, 0u);

    const auto offered = [](std::string title) { return sheet::SimilarFiles{.title = std::move(title)}; };
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.commands->semantic_generation = 2;
        apply_semantic_sheet(v, offered("late"), 1, cx);
    });
    EXPECT_FALSE(h.read(view).sheet) << "an overtaken answer is dropped";
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_index_settings(v, cx);
        apply_semantic_sheet(v, offered("current"), 2, cx);
    });
    EXPECT_EQ(answer(view), nullptr) << "an answer never replaces a sheet the user opened";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        close_sheet(v, cx);
        apply_semantic_sheet(v, sheet::SimilarFiles{.title = "current"}, 2, cx);
    });
    ASSERT_NE(answer(view), nullptr);
    EXPECT_EQ(answer(view)->title, "current");
}

TEST_F(SemanticCommands, WithoutAnIndexedFolderOrARunningServiceTheCommandSaysTheModelIsNotReady) {
    kelv::Entity<ExplorerView> view = h.open(docs);
    select(view, {"twin.txt"});
    run(view, core::ContextCommand::Code::FindSimilarFiles);
    ASSERT_NE(answer(view), nullptr);
    const std::string not_ready = "Semantic search is unavailable because the model is not ready. Download the model in "
                                  "the index settings and add an indexed folder.";
    EXPECT_EQ(answer(view)->message, not_ready);
    EXPECT_EQ(h.read(view).commands->semantic_generation, 1u);

    // A folder but no service.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        close_sheet(v, cx);
        v.index_edits->index_settings.folders = {docs};
    });
    run(view, core::ContextCommand::Code::SuggestTags);
    ASSERT_NE(answer(view), nullptr);
    EXPECT_EQ(answer(view)->message, not_ready);
    EXPECT_EQ(h.read(view).commands->semantic_generation, 2u);
}

// A scripted step still runs the commands where no menu offers them: in a
// build that cannot fetch the missing model, the notice says so.
TEST_F(SemanticCommands, WithoutAModelOrASourceForItTheCommandSaysThisBuildCannotFetchIt) {
    h.t.app().set_global(OptionalDownloads{.states = [] {
        return core::PromptInput{.availability = core::SemanticAvailability::download_required,
                                 .models_downloadable = false};
    }});
    kelv::Entity<ExplorerView> view = h.open(docs);
    select(view, {"twin.txt"});
    run(view, core::ContextCommand::Code::FindSimilarFiles);
    ASSERT_NE(answer(view), nullptr);
    EXPECT_EQ(answer(view)->message, "Semantic search is unavailable because the model is not installed. This build "
                                     "has no download source for the semantic search models.");
}

} // namespace
} // namespace vorna::ui
