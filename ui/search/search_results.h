// The hits of one search of the window and the worker that finds them: the
// worker runs on a thread of its own and sends its messages into an inbox
// this model empties on the main thread, in arrival order. The model keeps
// the hits in display order, the user's selection among them and how the
// run ended. Letting the model go sets the worker's cancel flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/service/service_messages.h"
#include "core/query/search_bar_query.h"
#include "core/search/search_worker.h"
#include "ui/player/media_item.h"

namespace vorna::ui {

// A hit a scripted run puts into the results in place of a worker's.
struct FixtureHit {
    std::string path;
    std::string snippet;
    std::optional<double> seconds;
    std::optional<std::uint32_t> page;
};

// What a search is started with.
struct SearchStart {
    std::string folder;
    std::string text;
    // The exclusions the worker keeps out: the rules of the window's index
    // settings and of the file as last read, normalised. The walk finds
    // where their folders really lie (links, remote mounts) itself.
    std::vector<std::string> excluded;
    // The window's exclusion rules at the start: a change re-runs the search.
    std::vector<std::string> exclusion_rules;
    std::vector<std::string> indexed_folders; // searched in place of the folder when `reach_all`
    double started_at = 0;                    // Unix seconds
    std::int32_t utc_offset = 0;
    core::KindSet kinds = 0;
    bool content = false;
    bool reach_all = false;
    bool show_hidden = false;
    // The content index's searcher and the folders it answers for; other
    // folders, and every folder while no index is open, are read directly.
    std::shared_ptr<const core::ContentSearcher> index_searcher;
    std::vector<std::string> index_folders;
    // A content search that no index answered although the process keeps
    // one: it runs again once the index has come up and been through its folders.
    bool waits_for_index = false;
    // The index settings file, its stamp taken before `excluded` was read:
    // while the search is shown, a change of its exclusions re-runs it.
    std::shared_ptr<content::ExclusionSource> settings_source;
};

// Stopped: the user stopped the worker; its hits stay. Every "still
// running" question answers no for it.
enum class SearchRunStatus : std::uint8_t { Idle, Running, Done, DoneWithMessage, Stopped };

// Where the worker's messages wait for the main thread.
struct SearchInbox {
    std::mutex mutex;
    std::vector<core::SearchMessage> messages;
};

// Runs a prepared worker job; the real one starts a detached thread.
using SearchWorkerStarter = std::function<void(core::SearchJob)>;

class SearchResults {
public:
    // A query without words or filters gives an Idle search and no worker.
    // A given `searcher` answers every content search in place of the index.
    static SearchResults start(SearchStart request, std::shared_ptr<const core::LocalFileSystem> fs,
                               core::TagLookup tags, std::shared_ptr<const core::ContentSearcher> searcher,
                               const SearchWorkerStarter& start_worker = core::start_search_worker);

    SearchResults(SearchResults&&) noexcept = default;
    SearchResults& operator=(SearchResults&& other) noexcept;
    SearchResults(const SearchResults&) = delete;
    SearchResults& operator=(const SearchResults&) = delete;
    ~SearchResults();

    // Takes every waiting message: hits are appended as they came; the
    // worker's end sorts a name search's hits by name and keeps the selected
    // paths selected. Whether a message was taken. Never blocks.
    bool merge_and_sort();
    // Sets the cancel flag; a running search becomes Stopped with its hits.
    void stop();
    bool running() const { return status == SearchRunStatus::Running; }

    void select(std::size_t index, bool extend, bool toggle);
    void select_relative(std::int64_t step, bool extend);
    const core::SearchHit* first_selected() const;
    // The one selected hit of a content search when it is an audio or video
    // file, for the player; none for a name search or several selected hits.
    std::optional<MediaItem> selected_media() const;
    // The hit at `index` is selected.
    bool selected(std::size_t index) const { return selection.contains(index); }

    SearchStart request;
    core::SearchBarQuery query; // its chips are the header's filters
    std::vector<core::SearchHit> hits;
    std::set<std::size_t> selection;
    std::optional<std::size_t> anchor;
    SearchRunStatus status = SearchRunStatus::Idle;
    std::optional<std::string> message;          // DoneWithMessage's text
    std::optional<core::FolderSearchReport> outcome; // the worker's last report
    bool unindexed_partial = false;              // some root was read directly, not answered by the index

private:
    SearchResults() = default;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::shared_ptr<SearchInbox> inbox_;
};

// The line under the results that says what was left out, in the language;
// none when nothing was.
std::optional<std::string> search_outcome_note(const SearchResults& results, core::UiLanguage language);

} // namespace vorna::ui
