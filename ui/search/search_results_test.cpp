#include "ui/search/search_results.h"

#include <gtest/gtest.h>

#include "core/text/ui_language.h"
#include "ui/search/search_view.h"

namespace vorna::ui {
namespace {

// Keeps the job a start hands over, so that the test sends its messages.
struct HeldJob {
    std::optional<core::SearchJob> job;
    SearchWorkerStarter starter() {
        return [this](core::SearchJob j) { job = std::move(j); };
    }
    bool send_names(std::initializer_list<const char*> names) {
        core::SearchHitsMessage batch;
        for (const char* name : names) {
            batch.hits.push_back({.hit = {.entry = core::Entry::make(std::string("/f/") + name, true)}});
        }
        return job->results(std::move(batch));
    }
    bool finish(core::FolderSearchReport report = {}) {
        return job->results(core::SearchFinishedMessage{.report = std::move(report)});
    }
};

SearchResults started(HeldJob& held, std::string text, bool content = false) {
    return SearchResults::start({.folder = "/f", .text = std::move(text), .content = content}, nullptr, {}, nullptr,
                                held.starter());
}

std::vector<std::string> names(const SearchResults& results) {
    std::vector<std::string> out;
    for (const core::SearchHit& hit : results.hits) out.emplace_back(hit.hit.entry.name());
    return out;
}

TEST(SearchResultsModel, AQueryWithoutWordsOrFiltersStartsNoWorker) {
    for (const char* text : {"", "   "}) {
        HeldJob held;
        SearchResults results = SearchResults::start({.folder = "/f", .text = text, .kinds = 0b1000}, nullptr, {},
                                                     nullptr, held.starter());
        EXPECT_EQ(results.status, SearchRunStatus::Idle) << text;
        EXPECT_FALSE(held.job) << "a kind alone never starts a search";
        EXPECT_FALSE(results.merge_and_sort());
    }
}

TEST(SearchResultsModel, BatchesArriveInOrderAndTheEndSortsNameHitsKeepingTheSelectedPaths) {
    HeldJob held;
    SearchResults results = started(held, "a");
    ASSERT_TRUE(held.job);
    EXPECT_EQ(results.status, SearchRunStatus::Running);
    held.send_names({"c10.txt", "a.txt"});
    held.send_names({"c9.txt"});
    EXPECT_TRUE(results.merge_and_sort());
    EXPECT_EQ(names(results), (std::vector<std::string>{"c10.txt", "a.txt", "c9.txt"})) << "arrival order while running";
    results.select(0, false, false); // c10.txt
    held.finish();
    results.merge_and_sort();
    EXPECT_EQ(results.status, SearchRunStatus::Done);
    EXPECT_EQ(names(results), (std::vector<std::string>{"a.txt", "c9.txt", "c10.txt"})) << "natural order";
    EXPECT_EQ(results.selection, (std::set<std::size_t>{2}));
    EXPECT_EQ(results.anchor, 2u);

    HeldJob content_job;
    SearchResults content = started(content_job, "a", true);
    content_job.send_names({"c10.txt", "a.txt"});
    content_job.finish();
    content.merge_and_sort();
    EXPECT_EQ(names(content), (std::vector<std::string>{"c10.txt", "a.txt"})) << "content hits keep the worker's order";
}

TEST(SearchResultsModel, AnUnreadableStartWithNoHitsEndsWithItsMessage) {
    HeldJob held;
    SearchResults results = started(held, "a");
    held.finish({.first_error = "Permission denied"});
    results.merge_and_sort();
    EXPECT_EQ(results.status, SearchRunStatus::DoneWithMessage);
    EXPECT_EQ(results.message, "Permission denied");
    EXPECT_EQ(search_hit_rows_of(results, "a", core::UiLanguage::English).notice, "Permission denied");
}

TEST(SearchResultsModel, SelectionExtendsTogglesAndMovesWithinTheHits) {
    HeldJob held;
    SearchResults results = started(held, "a", true);
    held.send_names({"0", "1", "2", "3", "4", "5"});
    results.merge_and_sort();
    results.select(9, false, false);
    EXPECT_TRUE(results.selection.empty()) << "beyond the hits changes nothing";
    results.select(2, false, false);
    results.select(5, true, false);
    results.select(0, true, false);
    EXPECT_EQ(results.selection, (std::set<std::size_t>{0, 1, 2})) << "the anchor stays at 2";
    results.select(4, false, false);
    results.select(4, false, true);
    EXPECT_TRUE(results.selection.empty());
    EXPECT_EQ(results.anchor, 4u);
    results.select_relative(-1, false);
    EXPECT_EQ(results.selection, (std::set<std::size_t>{5})) << "up with nothing selected takes the last";
    results.select_relative(1, false);
    EXPECT_EQ(results.selection, (std::set<std::size_t>{5})) << "stops at the last";
    EXPECT_EQ(results.first_selected()->hit.entry.name(), "5");
}

TEST(SearchResultsModel, OnlyTheOneSelectedMediaHitOfAContentSearchPlays) {
    struct Case {
        bool content;
        std::vector<std::string> selected;
        std::optional<std::string> plays;
    };
    const Case cases[] = {
        {true, {"clip.mp4"}, "/f/clip.mp4"},
        {true, {"tone.wav"}, "/f/tone.wav"},
        {true, {"notes.txt"}, std::nullopt},
        {true, {"clip.mp4", "tone.wav"}, std::nullopt},
        {true, {}, std::nullopt},
        {false, {"clip.mp4"}, std::nullopt}, // a name hit
    };
    for (const Case& c : cases) {
        HeldJob held;
        SearchResults results = started(held, "a", c.content);
        held.send_names({"clip.mp4", "tone.wav", "notes.txt"});
        held.finish();
        results.merge_and_sort();
        const std::vector<std::string> shown = names(results);
        for (const std::string& name : c.selected)
            results.select(static_cast<std::size_t>(std::ranges::find(shown, name) - shown.begin()), false, true);
        const std::optional<MediaItem> media = results.selected_media();
        EXPECT_EQ(media ? std::optional(media->path) : std::nullopt, c.plays)
            << "content " << c.content << ", " << c.selected.size() << " selected";
    }
}

TEST(SearchResultsModel, StopKeepsTheHitsAndDroppingCancelsTheWorker) {
    HeldJob held;
    std::shared_ptr<const std::atomic<bool>> cancel;
    {
        SearchResults results = started(held, "a");
        cancel = held.job->cancel;
        held.send_names({"a.txt"});
        results.stop();
        EXPECT_EQ(results.status, SearchRunStatus::Stopped);
        EXPECT_FALSE(results.running());
        EXPECT_TRUE(cancel->load());
        held.finish();
        results.merge_and_sort();
        EXPECT_EQ(results.status, SearchRunStatus::Stopped) << "the worker's late end leaves it stopped";
        EXPECT_EQ(results.hits.size(), 1u);
    }
    HeldJob second;
    {
        SearchResults results = started(second, "a");
        cancel = second.job->cancel;
        EXPECT_FALSE(cancel->load());
    }
    EXPECT_TRUE(cancel->load()) << "dropped";
    EXPECT_FALSE(second.send_names({"late.txt"})) << "the receiver has gone";
}

TEST(SearchResultsModel, TheOutcomeNoteNamesWhatWasLeftOut) {
    HeldJob held;
    SearchResults results = started(held, "a");
    EXPECT_EQ(search_outcome_note(results, core::UiLanguage::English), std::nullopt);
    held.finish({.skipped_folders = {"/f/x", "/f/y"}, .hits = core::search_hit_limit,
                 .stop = core::SearchStop::VisitLimit});
    results.merge_and_sort();
    EXPECT_EQ(search_outcome_note(results, core::UiLanguage::English),
              "Showing only the first 5000 results because there are many. Only some locations were searched because "
              "there are many items. Skipped 2 folders that could not be read.");
    EXPECT_TRUE(search_outcome_note(results, core::UiLanguage::German)->starts_with("Wegen der großen Anzahl"));
}

TEST(SearchHitDetail, NameHitsShowTheirFolderAndTagsContentHitsThePageAndSnippet) {
    const auto name_hit = [](std::string path, std::vector<std::string> tags) {
        return core::SearchHit{.hit = {.entry = core::Entry::make(path, true)}, .tags = std::move(tags)};
    };
    core::SearchHit paged{.hit = {.entry = core::Entry::make("/home/a/b.pdf", true), .detail = "quarterly report",
                                  .page = 12},
                          .tags = {"red"}};
    core::SearchHit snippet_only = paged;
    snippet_only.hit.page.reset();
    core::SearchHit nothing_to_show = snippet_only;
    nothing_to_show.hit.detail.clear();
    core::SearchHit page_only = paged;
    page_only.hit.detail.clear();
    core::SearchHit scene{.hit = {.entry = core::Entry::make("/home/a/film.mp4", true), .seconds = 65.9,
                                  .detail = "장면 1:05", .semantic_kind = 3}};
    struct Case {
        core::SearchHit hit;
        bool content;
        core::UiLanguage language;
        std::string detail;
    };
    const Case cases[] = {
        {name_hit("/home/a/b.txt", {"red", "work"}), false, core::UiLanguage::English, "/home/a · Tags: red, work"},
        {name_hit("/home/a/b.txt", {}), false, core::UiLanguage::English, "/home/a"},
        {name_hit("/", {}), false, core::UiLanguage::English, ""},
        {name_hit("/", {"red"}), false, core::UiLanguage::English, " · Tags: red"},
        {paged, true, core::UiLanguage::English, "Page 12, quarterly report"},
        {paged, true, core::UiLanguage::Korean, "12쪽, quarterly report"},
        {snippet_only, true, core::UiLanguage::English, "quarterly report"},
        // A content hit never shows its folder or tags, even with nothing else to show.
        {nothing_to_show, true, core::UiLanguage::English, ""},
        {page_only, true, core::UiLanguage::English, "Page 12, "},
        // A semantic hit's reason, kept in Korean, reads in the window's language.
        {scene, true, core::UiLanguage::French, "Scène 1:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search_hit_detail(c.language, c.hit, c.content), c.detail) << c.hit.hit.entry.path;
}

} // namespace
} // namespace vorna::ui
