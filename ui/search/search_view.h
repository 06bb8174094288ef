// The window's search: a child view that the focused pane shows in place of
// its listing while a search of its folder is open. It holds the running
// search (`SearchResults`), waits out the pause in typing before it starts
// one, follows the worker until it ends, and draws the header (what is
// searched, the filter chips, the reach, the index state, Stop and Close)
// over the result rows. The text, the mode and the kinds stay on the window,
// which hands each start down; the view asks the window to act with a
// `SearchViewRequest`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/entry/entry.h"
#include "core/fs/local_file_system.h"
#include "kelv/app/app.h"
#include "kelv/element/virtual_list.h"
#include "kelv/executor/task.h"
#include "ui/search/search_results.h"
#include "uikit/palette.h"

namespace vorna::ui {

// What the search view asks of its window.
struct SearchViewRequest {
    struct OpenHit {
        core::Entry entry; // double-clicked, or Enter
    };
    struct RevealHit {
        core::Entry entry; // its folder is to be shown; the search is closed already
    };
    struct Closed {}; // Close: the window empties its text
    struct ClearFilter {
        std::string text; // the query without the chip's filter
    };
    struct SetReach {
        bool all = false;
    };
    struct OpenIndexSettings {};
    struct Started {}; // a search began: the selection in the folder goes
    struct SettingsChanged {}; // the index settings file was rewritten
    struct IndexReady {}; // the index a waiting content search wanted has come up
    std::variant<OpenHit, RevealHit, Closed, ClearFilter, SetReach, OpenIndexSettings, Started, SettingsChanged,
                 IndexReady>
        value;
};

// The pause after the last keystroke before a search starts.
inline constexpr auto search_typing_pause = std::chrono::milliseconds(100);
// How often the view takes the worker's hits while it runs.
inline constexpr auto search_poll_period = std::chrono::milliseconds(40);
// How often a shown search looks whether the index settings file changed
// (and whether the index it waits for has come up); once the worker has
// ended, the view wakes only this often.
inline constexpr auto search_settings_period = std::chrono::seconds(1);

// The poll loop's state, shared by the loop and the view. A start while the
// loop sleeps for a second replaces the loop; a start from within the loop's
// own step (a request the step sent, answered before the step returns) never
// does: it only tells the running loop to go on, fast.
struct SearchPollState {
    bool stepping = false;
    bool fast = true;   // the next sleep is `search_poll_period`
    bool ended = false; // the loop returns after this step
};
inline constexpr float search_row_height = 40;

struct SearchView {
    using Cx = kelv::Context<SearchView>;

    struct Inputs {
        core::UiLanguage language = core::UiLanguage::Korean;
        uikit::Palette palette = uikit::Palette::for_mode(false);
        std::optional<std::string> home;
        std::optional<std::string> index_line; // the content index's state
        bool on_hold = false;
    };

    static SearchView make(std::shared_ptr<const core::LocalFileSystem> fs, core::TagLookup tags,
                           kelv::FocusHandle window_focus);

    Inputs inputs;
    std::shared_ptr<const core::LocalFileSystem> fs;
    core::TagLookup tags;
    SearchWorkerStarter start_worker = core::start_search_worker;
    std::optional<SearchResults> results;
    std::shared_ptr<const std::vector<FixtureHit>> fixture_hits; // put in by a scripted run
    std::uint64_t typed = 0; // the number of the latest typed text
    std::optional<kelv::Task<void>> pause;
    std::optional<kelv::Task<void>> poll; // follows the worker and the settings file while a search is shown
    std::shared_ptr<SearchPollState> poll_state; // the loop of `poll`
    std::optional<kelv::Instant> settings_checked_at; // when the settings file was last looked at
    std::uint64_t poll_wakes = 0; // steps the loop ran, for the window's tests
    kelv::VirtualListHandle rows;
    kelv::FocusHandle window_focus; // the window's keys: a pressed row takes them from the field

    // A new text: the search starts after the pause unless another text
    // comes first. `number` grows with every text the window stores.
    void type(SearchStart start, std::uint64_t number, Cx& cx);
    // Starts at once, replacing the open search (which stops).
    void begin(SearchStart start, Cx& cx);
    // No search any more; a waiting start is forgotten.
    void drop(Cx& cx);
    void stop(Cx& cx);
    // Close: drops the search and tells the window.
    void close(Cx& cx);
    void reveal(const core::Entry& entry, Cx& cx);
    // Takes the worker's waiting messages; whether any came.
    bool take_hits();
    // The searched folder, while a search is open.
    std::optional<std::string> folder() const;

    // search_view.cpp: the header over the rows.
    kelv::AnyElement render(kelv::Window& window, Cx& cx);
    // search_header.cpp
    kelv::AnyElement render_header(Cx& cx);
    // search_rows.cpp
    kelv::AnyElement render_row(std::size_t index, Cx& cx);
    void press_row(std::size_t index, const kelv::MouseDownEvent& event, kelv::Window& window, Cx& cx);

private:
    void follow_worker(Cx& cx);
    // One wake of the loop: the hits, the settings file, the awaited index.
    void poll_step(Cx& cx);
    // Tells the window when the settings file was rewritten, at most once a second.
    void check_settings(Cx& cx);
    // Tells the window when the index a waiting content search wanted answers.
    void check_index(Cx& cx);
};

// The second line of a hit's row: its folder and matching tags for a name
// hit, the page and snippet of a content hit (every hit of a search that
// looks inside documents).
std::string search_hit_detail(core::UiLanguage language, const core::SearchHit& hit, bool content_search);

} // namespace vorna::ui

namespace vorna::ui {

// The hits as plain rows, for the checks of scripted runs.
struct SearchHitRow {
    std::string name;
    std::string path;
    std::string detail;
    std::optional<std::string> snippet;
    std::optional<std::uint32_t> page;
    std::uint64_t match_count = 0;
};
struct SearchHitRows {
    std::string text;  // the window's search text
    std::string query; // the text the shown search was started with
    std::vector<SearchHitRow> rows;
    std::optional<std::string> notice; // how a run that ended with a message ended
    bool content = false;
    bool running = false;
};

SearchHitRows search_hit_rows_of(const SearchResults& results, std::string text, core::UiLanguage language);

} // namespace vorna::ui
