// Listings whose rows were made ahead, as the window's background task makes
// them, with the settings noted when the request went out: whatever changed
// while they were on their way, the tab ends as it does with rows made on
// arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/screen/listing_landing.h"
#include "core/screen/screen.h"
#include "testing/screen_test_harness.h"

namespace vorna::core {
namespace {

using namespace screen_testing;
using Lines = std::vector<std::string>;

// What a tab shows: its rows (group headers as "[n]"), selection, cursor,
// anchor and filter.
struct Shown {
    Lines rows;
    Lines selection;
    std::optional<std::string> cursor;
    std::optional<std::string> anchor;
    std::string filter;
    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown shown(const View& view) {
    Shown out{.cursor = view.cursor_path(), .anchor = view.anchor, .filter = view.filter};
    for (std::size_t index = 0; index < view.rows.size(); ++index) {
        if (const GroupHeaderRow* header = view.group_header(index)) {
            out.rows.push_back("[" + std::to_string(header->count) + "]");
        } else {
            out.rows.emplace_back(view.rows[index].entry_row()->entry()->name());
        }
    }
    out.selection = view.selected_paths();
    return out;
}

void PrintTo(const Shown& s, std::ostream* os) {
    *os << "rows " << testing::PrintToString(s.rows) << " selection " << testing::PrintToString(s.selection)
        << " cursor " << s.cursor.value_or("-") << " anchor " << s.anchor.value_or("-") << " filter '" << s.filter
        << "'";
}

// A request and the settings (and a reload's selection) the window noted
// when it started the task.
struct Noted {
    ScreenEffect::LoadListing request;
    ListingShape shape;
    std::shared_ptr<View::SelectionImage> selection;
};

// Sends a command and notes its listing requests as the window does; they
// are answered by hand, so the harness forgets them.
std::vector<Noted> send_noting(FakeWindow& window, ScreenCommand command) {
    std::vector<Noted> noted;
    for (const ScreenEffect& effect : window.send(std::move(command))) {
        if (const auto* request = std::get_if<ScreenEffect::LoadListing>(&effect.value)) {
            noted.push_back({*request, *window.screen.listing_shape(request->tab_id),
                             window.screen.listing_selection_image(request->tab_id)});
        }
    }
    window.pending_listings.clear();
    return noted;
}

// The answer as the background task sends it: rows made with the noted settings.
ScreenCommand made_ahead(const FakeWindow& window, const Noted& noted) {
    ScreenCommand answer = window.answer(noted.request);
    if (auto* loaded = std::get_if<ScreenCommand::ListingLoaded>(&answer.value)) {
        loaded->built = build_listing(noted.shape, std::move(loaded->entries), loaded->tags, noted.selection.get());
        loaded->entries.clear();
    }
    return answer;
}

// A window at /home/u whose first listing has arrived, with b.txt selected;
// /srv sorts one way by name and another by size.
FakeWindow window_with_b_selected() {
    std::map<std::string, std::vector<Entry>> disk = sample_disk();
    disk["/srv"] = {file("/srv/one.txt", 3), file("/srv/two.txt", 1), file("/srv/zero.txt", 2)};
    FakeWindow window(std::move(disk), ExplorerWorkspace::make(folder("/home/u")));
    window.deliver_all();
    window.send({ScreenCommand::SelectRow{2, false, false}});
    return window;
}

TEST(ScreenListingLanding, RowsMadeAheadEndAsRowsMadeOnArrival) {
    struct Case {
        const char* name;
        std::vector<ScreenCommand> before; // settled before the request
        ScreenCommand request;
        std::vector<ScreenCommand> meanwhile; // sent before the listing arrives
        bool disk_changed = false;            // b.txt is gone when the folder is read
        bool rows_made_again = false;         // the rows made ahead no longer fit
        std::optional<Lines> rows;            // the rows shown in the end, where a case names them
    };
    // A reload notes the selection, and the rows made ahead carry it over.
    const auto reload = [](const Case& c) { return std::holds_alternative<ScreenCommand::Refresh>(c.request.value); };
    using C = ScreenCommand;
    const C refresh{C::Refresh{}};
    const std::vector<Case> cases = {
        {"a new place", {}, {C::Navigate{folder("/srv")}}, {}},
        {"a reload keeps the selection", {}, refresh, {}},
        {"a reload after the selection moved", {}, refresh, {{C::SelectRow{1, false, false}}}},
        {"a reload after a row was added to the selection", {}, refresh, {{C::SelectRow{0, false, true}}}},
        {"a reload after the selected row was toggled off", {}, refresh, {{C::SelectRow{2, false, true}}}},
        {"a reload with every row selected, one gone meanwhile",
         {{C::SelectRow{0, false, false}}, {C::SelectRow{2, true, false}}},
         refresh,
         {},
         true},
        {"a reload without the selected item", {}, refresh, {}, true},
        {"sorted by size meanwhile", {}, refresh, {{C::SortBy{ListColumn::size}}, {C::SortBy{ListColumn::size}}}, false,
         true},
        {"sorted meanwhile in a new place", {}, {C::Navigate{folder("/srv")}}, {{C::SortBy{ListColumn::size}}}, false,
         true},
        {"filtered meanwhile", {}, refresh, {{C::SetFilterText{" a "}}}, false, true},
        {"the filter of the old place",
         {{C::SetFilterText{"a"}}},
         {C::Navigate{folder("/srv")}},
         {},
         false,
         false,
         Lines{"one.txt", "two.txt", "zero.txt"}},
        {"a place kept grouped",
         {{C::Navigate{folder("/srv")}}, {C::SetViewMode{ViewMode::grouped}}, {C::SetGrouping{ViewGrouping::None}},
          {C::Navigate{folder("/home/u")}}},
         {C::Navigate{folder("/srv")}},
         {},
         false,
         false,
         Lines{"[3]", "one.txt", "two.txt", "zero.txt"}},
        {"hidden items shown meanwhile", {}, refresh, {{C::ToggleHidden{}}}, false, true},
        {"folders only meanwhile", {{C::SetFilterText{"t"}}}, refresh, {{C::SetKindFilter{2}}}, false, true},
        {"grouped meanwhile", {}, refresh, {{C::SetViewMode{ViewMode::grouped}}}, false, true},
        {"grouped by kind meanwhile", {}, {C::Navigate{folder("/home/u/docs")}}, {{C::SetGrouping{ViewGrouping::Kind}}},
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&](bool ahead) {
            FakeWindow window = window_with_b_selected();
            for (const ScreenCommand& command : c.before) window.settle(command);
            const std::vector<Noted> noted = send_noting(window, c.request);
            EXPECT_EQ(noted.size(), 1u);
            EXPECT_EQ(noted.front().selection != nullptr, reload(c));
            for (const ScreenCommand& command : c.meanwhile) window.send(command);
            if (c.disk_changed)
                std::erase_if(window.disk["/home/u"], [](const Entry& e) { return e.name() == "b.txt"; });
            Shown made_then;
            if (ahead) {
                ScreenCommand answer = made_ahead(window, noted.front());
                const BuiltListing& built = *std::get<ScreenCommand::ListingLoaded>(answer.value).built;
                made_then = shown(built.view);
                EXPECT_EQ(built.carried.has_value(), reload(c));
                window.send(std::move(answer));
            } else {
                window.send(window.answer(noted.front().request));
            }
            const View& view = window.focused_view().view;
            if (ahead) {
                EXPECT_EQ(made_then.rows != shown(view).rows, c.rows_made_again);
            }
            if (c.rows) {
                EXPECT_EQ(shown(view).rows, *c.rows);
            }
            return shown(view);
        };
        const Shown on_arrival = run(false);
        EXPECT_EQ(run(true), on_arrival);
    }
}

TEST(ScreenListingLanding, AReloadMadeAheadKeepsTheSelectionCursorAndAnchorWhereTheirRowsRemain) {
    FakeWindow window = window_with_b_selected();
    window.send({ScreenCommand::SelectRow{0, false, false}});
    window.send({ScreenCommand::SelectRow{2, true, false}}); // docs to b.txt, anchored at docs
    // Another window's work changed the folder: a reload asked for nothing to select.
    const std::vector<Noted> noted =
        send_noting(window, {ScreenCommand::OperationFinished{.select = {}, .folders = {"/home/u"}, .removed = {}}});
    ASSERT_EQ(noted.size(), 1u);
    std::erase_if(window.disk["/home/u"], [](const Entry& e) { return e.name() == "a.txt"; });
    window.send(made_ahead(window, noted.front()));
    const View& view = window.focused_view().view;
    EXPECT_EQ(view.selected_paths(), (Lines{"/home/u/docs", "/home/u/b.txt"}));
    EXPECT_EQ(view.cursor_path(), "/home/u/b.txt");
    EXPECT_EQ(view.anchor, view.resolve_key("/home/u/docs"));
}

TEST(ScreenListingLanding, OnlyTheNewestRequestIsTakenAndTheReplacedRowsGoBackToTheirSender) {
    FakeWindow window = window_with_b_selected();
    const std::vector<Noted> docs = send_noting(window, {ScreenCommand::Navigate{folder("/home/u/docs")}});
    const std::vector<Noted> tmp = send_noting(window, {ScreenCommand::Navigate{folder("/tmp")}});

    // The older answer first: dropped, and its rows stay with their sender.
    ScreenCommand stale = made_ahead(window, docs.front());
    const std::shared_ptr<BuiltListing> stale_built = std::get<ScreenCommand::ListingLoaded>(stale.value).built;
    window.send(std::move(stale));
    EXPECT_TRUE(window.focused_view().loading);
    EXPECT_EQ(shown(window.focused_view().view).rows, (Lines{"docs", "a.txt", "b.txt"}));
    EXPECT_EQ(shown(stale_built->view).rows, (Lines{"sub", "c.md"}));

    // The newest one is taken; the sender's record then holds the old
    // place's entries, for it to free where the window does not wait.
    ScreenCommand newest = made_ahead(window, tmp.front());
    const std::shared_ptr<BuiltListing> built = std::get<ScreenCommand::ListingLoaded>(newest.value).built;
    window.send(std::move(newest));
    EXPECT_FALSE(window.focused_view().loading);
    EXPECT_EQ(shown(window.focused_view().view), (Shown{.rows = {"t.log"}}));
    Lines returned;
    for (const Entry& entry : built->view.entries()) returned.emplace_back(entry.name());
    std::ranges::sort(returned);
    EXPECT_EQ(returned, (Lines{".hidden", "a.txt", "b.txt", "docs"}));

    // The older answer once more, after the newest: still dropped; and a
    // copy of the newest arriving again leaves its rows shown.
    window.send(made_ahead(window, docs.front()));
    EXPECT_EQ(shown(window.focused_view().view).rows, (Lines{"t.log"}));
    window.send({ScreenCommand::ListingLoaded{.tab_id = tmp.front().request.tab_id,
                                              .token = tmp.front().request.token,
                                              .built = built}});
    EXPECT_EQ(shown(window.focused_view().view).rows, (Lines{"t.log"}));
}

} // namespace
} // namespace vorna::core
