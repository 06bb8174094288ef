#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "core/path/path.h"
#include "test_support/temp_folder.h"
#include "testing/folder_trash.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"
#include "ui/explorer/drop.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/hub_global.h"
#include "ui/sheets/conflict_sheet.h"
#include "ui/sheets/delete_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/explorer/effects.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;
using testing::ExplorerHarness;
using vorna::testing::TempFolder;

// The system clipboard of a test: answers at once, or holds its answer until
// released (or until the reader gives up on it). Its next write can be held
// until released too, and writes of one list can be made to fail.
class ClipboardDouble : public core::FileClipboard {
public:
    std::expected<core::FileClipboardContent, core::FileClipboardError> read(std::stop_token stop) const override {
        std::unique_lock lock(mutex_);
        ++reads;
        if (hold) {
            changed_.wait(lock, stop, [&] { return released; });
            if (!released) {
                gave_up = true;
                return std::unexpected(core::FileClipboardError{core::FileClipboardError::Kind::Other, "stopped"});
            }
        }
        return core::FileClipboardContent{stamp, files};
    }
    std::expected<void, std::string> write(const core::ClipboardList& list) const override {
        std::unique_lock lock(mutex_);
        if (std::exchange(hold_next_write, false)) changed_.wait(lock, [&] { return write_released; });
        if (failing_write && *failing_write == list) return std::unexpected(std::string("the tool failed"));
        files = list;
        ++stamp;
        return {};
    }
    void hold_write() {
        std::lock_guard lock(mutex_);
        hold_next_write = true;
    }
    void release_write() {
        std::lock_guard lock(mutex_);
        write_released = true;
        changed_.notify_all();
    }
    void fail_writes_of(core::ClipboardList list) {
        std::lock_guard lock(mutex_);
        failing_write = std::move(list);
    }
    std::optional<core::ClipboardList> content() const {
        std::lock_guard lock(mutex_);
        return files;
    }
    void set(std::optional<core::ClipboardList> list) {
        std::lock_guard lock(mutex_);
        files = std::move(list);
        ++stamp;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released = true;
        changed_.notify_all();
    }
    bool was_given_up() const {
        std::lock_guard lock(mutex_);
        return gave_up;
    }

    bool hold = false;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    mutable std::optional<core::ClipboardList> files;
    mutable std::uint64_t stamp = 1;
    mutable int reads = 0;
    mutable bool gave_up = false;
    bool released = false;
    mutable bool hold_next_write = false;
    bool write_released = false;
    std::optional<core::ClipboardList> failing_write;
};

// Runs the window until the condition holds; the clipboard answers from a thread of its own.
template <class P>
bool settle(ExplorerHarness& h, P done) {
    for (int i = 0; i < 3000; ++i) {
        h.t.run_until_parked();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ExplorerDispatchTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::filesystem::path source = temp.make_folder("source");
    std::filesystem::path target = temp.make_folder("target");
    std::shared_ptr<ClipboardDouble> clipboard = std::make_shared<ClipboardDouble>();

    void SetUp() override {
        temp.write_file("source/a.txt", "a");
        temp.write_file("source/b.txt", "b");
    }
    std::string at(const char* name) const { return (source / name).string(); }
};

TEST_F(ExplorerDispatchTest, APasteAdoptsTheFilesCopiedInAnotherProgramThatStillExist) {
    ExplorerHarness h(temp / "data");
    h.services.file_clipboard = clipboard;
    auto view = h.open(target.string());
    clipboard->set(core::ClipboardList{{at("a.txt"), at("gone.txt"), at("b.txt")}, false});
    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, [&] { return names_in(target).size() == 2; }));
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(h.read(view).screen.clipboard, (core::ClipboardList{{at("a.txt"), at("b.txt")}, false}));
    EXPECT_TRUE(h.read(view).effects->clipboard_from_system);
    EXPECT_TRUE(h.read(view).effects->clipboard_matches_system);
    EXPECT_EQ(names_in(source), (std::vector<std::string>{"a.txt", "b.txt"})) << "a copy leaves the sources";
}

TEST_F(ExplorerDispatchTest, TheSameListIsKeptAndTheSameFilesInAnotherOrderReplaceIt) {
    ExplorerHarness h(temp / "data");
    h.services.file_clipboard = clipboard;
    auto view = h.open(source.string());
    h.t.key(h.last_window, "ctrl-a");
    h.t.key(h.last_window, "ctrl-c");
    ASSERT_EQ(h.read(view).screen.clipboard, (core::ClipboardList{{at("a.txt"), at("b.txt")}, false}));
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{target.string()}}}});

    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, [&] { return names_in(target).size() == 2; }));
    EXPECT_TRUE(h.read(view).effects->clipboard_matches_system);
    EXPECT_FALSE(h.read(view).effects->clipboard_from_system) << "the window's own list was kept";

    clipboard->set(core::ClipboardList{{at("b.txt"), at("a.txt")}, false});
    // The reducer's own paste key: Control+V, Shift or not (the window's keys reach it by the shortcut).
    h.dispatch(view, {core::ScreenCommand::KeyPressed{.key = U'V', .shift = true, .control = true}});
    ASSERT_TRUE(settle(h, [&] { return names_in(target).size() == 4; })) << "Control+Shift+V pastes too";
    EXPECT_EQ(h.read(view).screen.clipboard, (core::ClipboardList{{at("b.txt"), at("a.txt")}, false}));
    EXPECT_TRUE(h.read(view).effects->clipboard_from_system);
}

TEST_F(ExplorerDispatchTest, ACutPastedOnceIsNotPastedASecondTime) {
    ExplorerHarness h(temp / "data");
    h.services.file_clipboard = clipboard;
    auto view = h.open(source.string());
    h.t.key(h.last_window, "ctrl-a");
    h.t.key(h.last_window, "ctrl-x");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{target.string()}}}});
    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, [&] { return names_in(target).size() == 2; }));
    EXPECT_TRUE(names_in(source).empty()) << "moved";

    // The system clipboard still lists the two cut paths; recreate one of them.
    temp.write_file("source/a.txt", "new a");
    const auto other = temp.make_folder("other");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, [&] { return h.read(view).effects->pastes_waiting == 0; }));
    EXPECT_FALSE(h.read(view).screen.clipboard.has_value());
    EXPECT_TRUE(names_in(other).empty()) << "every path of the cut was pasted once already";
    EXPECT_TRUE(h.read(view).hub->with_ledger([](CutPasteLedger& ledger) { return ledger.pending.empty(); }));
}

// A cut whose originals no Trash could take (they lie on another device, on a
// volume without one) asks before anything moves: cancelled, nothing moves and
// the cut's entry goes; confirmed, the items move once, their originals
// deleted for good.
TEST_F(ExplorerDispatchTest, ACutOffAVolumeWithoutATrashAsksFirstAndIsPastedOnce) {
    const auto elsewhere = vorna::testing::temp_folder_on_another_device(temp.path());
    if (!elsewhere) GTEST_SKIP() << "no second file system";
    const std::filesystem::path far = elsewhere->make_folder("far");
    elsewhere->write_file("far/a.txt", "a");
    elsewhere->write_file("far/b.txt", "b");
    ExplorerHarness h(temp / "data");
    h.services.file_clipboard = clipboard;
    auto trash = std::make_shared<vorna::testing::FolderTrash>(temp.make_folder("trash").string());
    trash->serves_items = false;
    h.services.trash = trash;
    auto view = h.open(far.string());
    const auto asking = [&] { return h.read(view).sheet && h.read(view).sheet->is<sheet::MoveWithoutTrash>(); };
    const auto pending = [&] { return h.read(view).hub->with_ledger([](CutPasteLedger& l) { return l.pending.size(); }); };
    h.t.key(h.last_window, "ctrl-a");
    h.t.key(h.last_window, "ctrl-x");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{target.string()}}}});

    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, asking));
    EXPECT_EQ(pending(), 1u) << "the question holds the cut";
    h.t.key(h.last_window, "escape");
    ASSERT_TRUE(settle(h, [&] { return !h.read(view).sheet; }));
    EXPECT_EQ(names_in(far), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(names_in(target).empty());
    EXPECT_EQ(pending(), 0u);

    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, asking));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    ASSERT_TRUE(settle(h, [&] { return names_in(far).empty() && running_file_operations() == 0; }));
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(trash->deleted, 2);
    EXPECT_EQ(h.read(view).hub->with_ledger([](CutPasteLedger& l) { return l.consumed.size(); }), 2u)
        << "the move claimed the cut";
}

// A cut folder carries the cut items inside it away with it: a second paste
// of the same clipboard moves none of them, even where they exist again.
TEST_F(ExplorerDispatchTest, ACutFolderAndAnItemInsideItArePastedOnce) {
    temp.write_file("source/folder/inner.txt", "inner");
    ExplorerHarness h(temp / "data");
    h.services.file_clipboard = clipboard;
    auto view = h.open(target.string());
    const std::vector<std::string> cut = {at("folder"), at("folder/inner.txt")};
    clipboard->set(core::ClipboardList{cut, true});
    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, [&] { return std::filesystem::exists(target / "folder/inner.txt") && running_file_operations() == 0; }));
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"folder"}));
    EXPECT_EQ(h.read(view).hub->with_ledger([](CutPasteLedger& ledger) { return ledger.consumed; }), cut);

    temp.write_file("source/folder/inner.txt", "again");
    const auto other = temp.make_folder("other");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, [&] { return h.read(view).effects->pastes_waiting == 0 && running_file_operations() == 0; }));
    h.t.run_until_parked();
    EXPECT_TRUE(names_in(other).empty()) << "every cut item was moved once already";

    clipboard->set(core::ClipboardList{{at("b.txt")}, false}); // a new clipboard
    h.t.key(h.last_window, "ctrl-v");
    ASSERT_TRUE(settle(h, [&] { return names_in(other).size() == 1 && running_file_operations() == 0; }));
    EXPECT_TRUE(h.read(view).hub->with_ledger([](CutPasteLedger& ledger) { return ledger.consumed.empty(); }));
}

// Whether the name question of a cut is answered by Enter or by a click, the
// move it starts takes the cut: pasting the clipboard again moves nothing.
TEST_F(ExplorerDispatchTest, ACutAnsweredInTheNameQuestionIsNotPastedASecondTime) {
    for (const std::string_view answer : {"enter", "conflict-keep"}) {
        SCOPED_TRACE(answer);
        TempFolder run;
        const auto from = run.make_folder("from");
        const auto into = run.make_folder("into");
        run.write_file("from/a.txt", "new");
        run.write_file("into/a.txt", "old");
        ExplorerHarness h(run.path() / "data");
        h.services.file_clipboard = clipboard;
        auto view = h.open(from.string());
        h.t.key(h.last_window, "ctrl-a");
        h.t.key(h.last_window, "ctrl-x");
        h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{into.string()}}}});
        h.t.key(h.last_window, "ctrl-v");
        ASSERT_TRUE(settle(h, [&] { return h.read(view).sheet.has_value(); }));
        if (answer == "enter") {
            h.t.key(h.last_window, "enter");
        } else {
            h.t.click_id(h.last_window, answer);
        }
        ASSERT_TRUE(settle(h, [&] { return !h.read(view).sheet.has_value() && running_file_operations() == 0; }));

        run.write_file("from/a.txt", "again");
        const auto other = run.make_folder("other");
        h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
        h.t.key(h.last_window, "ctrl-v");
        ASSERT_TRUE(settle(h, [&] { return h.read(view).effects->pastes_waiting == 0; }));
        EXPECT_TRUE(names_in(other).empty()) << "the cut was pasted once already";
        EXPECT_TRUE(h.read(view).hub->with_ledger([](CutPasteLedger& ledger) { return ledger.pending.empty(); }));
    }
}

TEST_F(ExplorerDispatchTest, AClipboardThatNeverAnswersIsGivenUpOnAfterTwoSecondsWithoutFreezingTheWindow) {
    ExplorerHarness h(temp / "data");
    h.services.file_clipboard = clipboard;
    auto view = h.open(source.string());
    h.t.key(h.last_window, "ctrl-a");
    h.t.key(h.last_window, "ctrl-c");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{target.string()}}}});
    clipboard->hold = true;

    h.t.key(h.last_window, "ctrl-v");
    h.t.key(h.last_window, "ctrl-t");
    EXPECT_EQ(h.read(view).screen.workspace.panes[0].tabs.size(), 2u) << "the window keeps working meanwhile";
    h.t.advance_clock(1900ms);
    EXPECT_FALSE(clipboard->was_given_up());
    h.t.advance_clock(200ms);
    ASSERT_TRUE(settle(h, [&] { return clipboard->was_given_up(); }));
    EXPECT_TRUE(names_in(target).empty()) << "with a clipboard of its own, the window pastes nothing it cannot confirm";
    EXPECT_TRUE(h.read(view).screen.clipboard.has_value()) << "and changes nothing";
}

TEST_F(ExplorerDispatchTest, ALateAnswerWithinTheLimitIsPasted) {
    ExplorerHarness h(temp / "data");
    h.services.file_clipboard = clipboard;
    auto view = h.open(target.string());
    clipboard->set(core::ClipboardList{{at("a.txt")}, false});
    clipboard->hold = true;
    h.t.key(h.last_window, "ctrl-v");
    h.t.advance_clock(1500ms);
    clipboard->release();
    ASSERT_TRUE(settle(h, [&] { return names_in(target).size() == 1; }));
    EXPECT_EQ(h.read(view).screen.clipboard, (core::ClipboardList{{at("a.txt")}, false}));
}

TEST_F(ExplorerDispatchTest, ASlowCopyLeavesTheWindowWorkingAndAPasteRightAfterItPastesThatCopy) {
    ExplorerHarness h(temp / "data");
    h.services.file_clipboard = clipboard;
    temp.write_file("elsewhere/x.txt", "x");
    clipboard->set(core::ClipboardList{{(temp / "elsewhere/x.txt").string()}, false});
    auto view = h.open(source.string());
    clipboard->hold_write();
    h.t.key(h.last_window, "a");
    h.t.key(h.last_window, "ctrl-c");
    h.t.key(h.last_window, "ctrl-t");
    EXPECT_EQ(h.read(view).screen.workspace.panes[0].tabs.size(), 2u) << "the window keeps working meanwhile";
    EXPECT_FALSE(h.read(view).effects->clipboard_matches_system) << "not written yet";

    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{target.string()}}}});
    h.t.key(h.last_window, "ctrl-v");
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).effects->pastes_waiting, 1u) << "the paste waits for the copy to be written";
    clipboard->release_write();
    ASSERT_TRUE(settle(h, [&] { return names_in(target).size() == 1; }));
    EXPECT_EQ(names_in(target), std::vector<std::string>{"a.txt"}) << "the copy, not what the clipboard held before it";
    EXPECT_TRUE(h.read(view).effects->clipboard_matches_system);
    EXPECT_FALSE(h.read(view).effects->clipboard_from_system);
}

// Two copies in a row: the system clipboard ends with the second, and the
// second's outcome is what the window believes.
TEST_F(ExplorerDispatchTest, OfTwoQuickCopiesTheLastOneIsOnTheClipboardAndDecides) {
    struct Case {
        const char* name;
        bool second_fails;
        const char* on_clipboard;
        bool matches;
    };
    for (const Case& c : {Case{"both written", false, "b.txt", true}, Case{"second fails", true, "a.txt", false}}) {
        SCOPED_TRACE(c.name);
        ExplorerHarness h(temp / c.name);
        auto double_clipboard = std::make_shared<ClipboardDouble>();
        h.services.file_clipboard = double_clipboard;
        if (c.second_fails) double_clipboard->fail_writes_of(core::ClipboardList{{at("b.txt")}, false});
        auto view = h.open(source.string());
        double_clipboard->hold_write();
        ::testing::internal::CaptureStderr();
        h.t.key(h.last_window, "a");
        h.t.key(h.last_window, "ctrl-c");
        h.t.advance_clock(5s); // a new type-ahead
        h.t.key(h.last_window, "b");
        h.t.key(h.last_window, "ctrl-c");
        double_clipboard->release_write();
        ASSERT_TRUE(settle(h, [&] {
            return double_clipboard->content() == core::ClipboardList{{at(c.on_clipboard)}, false} &&
                   h.read(view).effects->clipboard_matches_system == c.matches;
        }));
        // Nothing is left to arrive late and undo the second copy's outcome.
        ASSERT_TRUE(h.read(view).hub->clipboard_writes.wait_written(h.read(view).effects->clipboard_write, {}));
        h.t.run_until_parked();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(double_clipboard->content(), (core::ClipboardList{{at(c.on_clipboard)}, false}));
        EXPECT_EQ(h.read(view).effects->clipboard_matches_system, c.matches);
        EXPECT_EQ(printed.find("파일을 시스템 클립보드에 두지 못함: the tool failed") != std::string::npos, c.second_fails)
            << printed;
    }
}

TEST_F(ExplorerDispatchTest, WithoutAFileClipboardTheWindowsOwnCopyStillPastes) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(source.string());
    h.t.key(h.last_window, "ctrl-a");
    h.t.key(h.last_window, "ctrl-c");
    EXPECT_FALSE(h.read(view).effects->clipboard_matches_system);
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{target.string()}}}});
    h.t.key(h.last_window, "ctrl-v");
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"a.txt", "b.txt"}));

    // Pasting a copy with the move-here action moves it instead.
    const auto other = temp.make_folder("other");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { move_here(v, cx); });
    EXPECT_EQ(names_in(other), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(names_in(source).empty());
    EXPECT_FALSE(h.read(view).effects->pending_operation.has_value());
}

// ---- undo and file operations --------------------------------------------------------

TEST_F(ExplorerDispatchTest, UndoOutcomesNothingToUndoRestoredAndRefused) {
    ExplorerHarness h(temp / "data");
    h.services.trash = std::make_shared<vorna::testing::FolderTrash>(temp.make_folder("trash").string());
    auto view = h.open(source.string());
    h.t.key(h.last_window, "ctrl-z");
    EXPECT_FALSE(h.read(view).sheet.has_value()) << "nothing to undo: no message";

    h.t.key(h.last_window, "a");
    h.t.key(h.last_window, "delete");
    EXPECT_EQ(names_in(source), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(h.row_names(view), std::vector<std::string>{"b.txt"}) << "the folder was reloaded";
    EXPECT_EQ(h.read(view).effects->running_operations, 0u);
    h.t.key(h.last_window, "ctrl-z");
    EXPECT_EQ(names_in(source), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(h.read(view).sheet.has_value()) << "a full undo shows nothing";
    EXPECT_EQ(h.row_names(view), (std::vector<std::string>{"a.txt", "b.txt"})) << "and reloads";

    // The item's place is taken again: Undo replaces nothing and says so.
    h.t.key(h.last_window, "a");
    h.t.key(h.last_window, "delete");
    temp.write_file("source/a.txt", "someone else's");
    h.t.key(h.last_window, "ctrl-z");
    ASSERT_TRUE(h.read(view).sheet.has_value());
    const auto& message = h.read(view).sheet->get<sheet::Message>();
    EXPECT_TRUE(message.title == "Could not undo" || message.title == "Some items could not be undone")
        << message.title;
    EXPECT_EQ(vorna::testing::read_file(source / "a.txt"), "someone else's");
    EXPECT_EQ(running_file_operations().load(), 0u);
}

TEST_F(ExplorerDispatchTest, TheMoveToTheTrashIsDisabledWithoutATrash) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(source.string());
    h.t.key(h.last_window, "a");
    h.t.key(h.last_window, "delete");
    EXPECT_EQ(names_in(source), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(h.read(view).sheet.has_value());
}

TEST_F(ExplorerDispatchTest, AFailureOfAClosedWindowIsReportedInTheFirstLiveWindowOrOnStandardError) {
    ExplorerHarness h(temp / "data");
    h.services.trash = std::make_shared<vorna::testing::FolderTrash>(temp.make_folder("trash").string());
    auto survivor = h.open(target.string());
    const kelv::WindowId survivor_window = h.last_window;
    for (bool with_survivor : {true, false}) {
        SCOPED_TRACE(with_survivor);
        std::optional<kelv::Entity<ExplorerView>> closing = h.open(source.string());
        closing->update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) {
            run_file_operation(v, core::FileOperation{.kind = core::OperationKind::Trash, .items = {at("missing.txt")}},
                                  cx);
        });
        h.t.app().close_window(h.last_window);
        closing.reset();
        if (!with_survivor) {
            h.t.app().close_window(survivor_window);
            survivor = {};
        }
        ::testing::internal::CaptureStderr();
        h.t.run_until_parked();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (with_survivor) {
            ASSERT_TRUE(h.read(survivor).sheet.has_value());
            EXPECT_EQ(h.read(survivor).sheet->get<sheet::Message>().title,
                      "Could not move the items to the Trash");
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_NE(printed.find("Could not move the items to the Trash: missing.txt: "), std::string::npos) << printed;
        }
    }
}

TEST_F(ExplorerDispatchTest, ClosingTheLastTabClosesTheViewsOwnWindowEvenWhenAnotherIsActive) {
    ExplorerHarness h(temp / "data");
    auto first = h.open(source.string());
    const kelv::WindowId first_window = h.last_window;
    auto second = h.open(target.string());
    h.dispatch(first, {core::ScreenCommand::CloseTab{.pane = 0, .tab = 0}});
    EXPECT_EQ(h.t.app().window(first_window), nullptr);
    EXPECT_NE(h.t.app().window(h.last_window), nullptr);
}

// ---- the window thread and a stalling disk ----------------------------------------

// A look at one path on disk that stalls until the test lets it go, and that
// notes when it ran on the window's own thread (where it must never run).
struct StalledLook {
    std::mutex mutex;
    std::condition_variable changed;
    std::string path;
    std::thread::id window_thread = std::this_thread::get_id();
    bool entered = false;
    bool released = false;
    bool on_window_thread = false;

    void look(std::string_view at) {
        std::unique_lock lock(mutex);
        if (at != path) return;
        if (std::this_thread::get_id() == window_thread) {
            on_window_thread = true;
            return;
        }
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }
    bool has_entered() {
        std::lock_guard lock(mutex);
        return entered;
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// While a copy's look for taken names, or a paste's look for what is still
// there, waits on the disk, the window still draws: the look stalls until the
// test has seen a frame presented.
TEST_F(ExplorerDispatchTest, FramesArePresentedWhileTheDiskStallsACopyOrAPaste) {
    temp.write_file("target/a.txt", "theirs");
    struct Case {
        const char* name;
        std::string stalled_path;
        bool paste;
    };
    for (const Case& c : {Case{"copy", (target / "a.txt").string(), false}, Case{"paste", at("a.txt"), true}}) {
        SCOPED_TRACE(c.name);
        vorna::testing::RealCoreOs os;
        auto disk = std::make_shared<vorna::testing::HookedFileSystem>(os);
        auto stall = std::make_shared<StalledLook>();
        ExplorerHarness h(temp / "data", {.background_threads = 1});
        h.services.fs = disk;
        h.services.file_clipboard = clipboard;
        auto view = h.open(target.string());
        clipboard->set(core::ClipboardList{{at("a.txt")}, false});
        stall->path = c.stalled_path;
        disk->before_look = [stall](std::string_view at) { stall->look(at); };

        view.update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) {
            if (c.paste) {
                v.dispatch({core::ScreenCommand::Paste{}}, cx);
            } else {
                apply_effect(v, {core::FileOperation{.kind = core::OperationKind::Copy, .items = {at("a.txt")},
                                                     .destination = target.string()}},
                                cx);
            }
        });
        while (!stall->has_entered()) {
            ASSERT_FALSE(stall->on_window_thread) << "the window thread looked at the disk";
            ASSERT_FALSE(h.read(view).sheet.has_value()) << "the question came without a look off the window thread";
            while (h.t.dispatcher().tick()) {
            }
            std::this_thread::sleep_for(1ms);
        }
        kelv::TestPlatformWindow& window = h.t.platform_window(h.last_window);
        const int frames = window.frames_drawn();
        view.update(h.t.app(), [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
        while (h.t.dispatcher().tick()) {
        }
        window.simulate_frame_request();
        EXPECT_GT(window.frames_drawn(), frames) << "a frame is presented during the stall";
        stall->release();
        ASSERT_TRUE(settle(h, [&] { return h.read(view).sheet.has_value(); }));
        EXPECT_TRUE(h.read(view).sheet->is<sheet::NameConflict>()) << "the copy asks about the taken name after the stall";
        EXPECT_FALSE(stall->on_window_thread);
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    }
}

// A second paste of a cut made while the first paste still looks for taken
// names leaves out what the first took: the items are moved once, by the
// first paste, and nothing stays claimed or held.
TEST_F(ExplorerDispatchTest, ASecondPasteWhileTheFirstStillChecksLeavesTheCutToTheFirst) {
    vorna::testing::RealCoreOs os;
    auto disk = std::make_shared<vorna::testing::HookedFileSystem>(os);
    auto stall = std::make_shared<StalledLook>();
    ExplorerHarness h(temp / "data", {.background_threads = 2});
    h.services.fs = disk;
    h.services.file_clipboard = clipboard;
    auto view = h.open(target.string());
    clipboard->set(core::ClipboardList{{at("a.txt")}, true});
    stall->path = (target / "a.txt").string();
    disk->before_look = [stall](std::string_view at) { stall->look(at); };

    const auto paste = [&] {
        view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { v.dispatch({core::ScreenCommand::Paste{}}, cx); });
    };
    paste();
    while (!stall->has_entered()) {
        ASSERT_FALSE(stall->on_window_thread);
        while (h.t.dispatcher().tick()) {
        }
        std::this_thread::sleep_for(1ms);
    }
    // The second paste runs its course while the first one's look is stalled.
    paste();
    while (h.read(view).effects->pastes_waiting != 0) {
        while (h.t.dispatcher().tick()) {
        }
        std::this_thread::sleep_for(1ms);
    }
    stall->release();
    ASSERT_TRUE(settle(h, [&] {
        return !std::filesystem::exists(source / "a.txt") && running_file_operations() == 0 &&
               !h.read(view).hub->worker_running;
    }));
    h.t.run_until_parked();
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"a.txt"})) << "moved once, never copied";
    const core::RowsSnapshot rows = h.read(view).hub->transfers->snapshot();
    ASSERT_EQ(rows.rows.size(), 1u) << "the second paste queues nothing";
    EXPECT_EQ(rows.rows[0].state, core::RowState::Done);
    EXPECT_EQ(h.read(view).hub->with_ledger([](CutPasteLedger& ledger) { return ledger.consumed; }),
              std::vector<std::string>{at("a.txt")});
    EXPECT_TRUE(h.read(view).hub->with_ledger([](CutPasteLedger& ledger) { return ledger.pending.empty(); }));
}

// A paste whose look for taken names ends while a later paste's question is
// open hands its own cut entry on to the move's next check, never the later
// paste's: the question keeps its entry, and its answer's move claims it.
TEST_F(ExplorerDispatchTest, APasteWhoseLookEndsDuringAnotherPastesQuestionLeavesThatPastesCutEntry) {
    temp.write_file("target/b.txt", "theirs");
    vorna::testing::RealCoreOs os;
    auto disk = std::make_shared<vorna::testing::HookedFileSystem>(os);
    auto stall = std::make_shared<StalledLook>();
    ExplorerHarness h(temp / "data", {.background_threads = 2});
    h.services.fs = disk;
    h.services.file_clipboard = clipboard;
    h.services.trash = std::make_shared<vorna::testing::FolderTrash>(temp.make_folder("trash").string());
    auto view = h.open(target.string());
    const auto paste = [&] {
        view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { v.dispatch({core::ScreenCommand::Paste{}}, cx); });
    };
    const auto pending_paths = [&] {
        return h.read(view).hub->with_ledger([](CutPasteLedger& ledger) {
            std::vector<std::string> paths;
            for (const PendingCut& entry : ledger.pending)
                paths.insert(paths.end(), entry.paths.begin(), entry.paths.end());
            return paths;
        });
    };
    // While the first look stalls, the window's queue runs by hand.
    const auto tick_until = [&](const std::function<bool()>& done) {
        while (!done()) {
            while (h.t.dispatcher().tick()) {
            }
            std::this_thread::sleep_for(1ms);
        }
    };
    stall->path = (target / "a.txt").string();
    disk->before_look = [stall](std::string_view at) { stall->look(at); };
    clipboard->set(core::ClipboardList{{at("a.txt")}, true});
    paste();
    tick_until([&] { return stall->has_entered(); });
    clipboard->set(core::ClipboardList{{at("b.txt")}, true});
    paste();
    tick_until([&] { return h.read(view).sheet && h.read(view).sheet->is<sheet::NameConflict>(); });
    stall->release();
    ASSERT_TRUE(settle(h, [&] {
        return !std::filesystem::exists(source / "a.txt") && running_file_operations() == 0 &&
               !h.read(view).hub->worker_running;
    }));
    EXPECT_EQ(pending_paths(), std::vector<std::string>{at("b.txt")}) << "the open question keeps its paste's entry";

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    ASSERT_TRUE(settle(h, [&] {
        return !std::filesystem::exists(source / "b.txt") && running_file_operations() == 0 &&
               !h.read(view).hub->worker_running;
    }));
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"a.txt", "b (2).txt", "b.txt"}));
    EXPECT_EQ(h.read(view).hub->with_ledger([](CutPasteLedger& ledger) { return ledger.consumed; }),
              std::vector<std::string>{at("b.txt")})
        << "the answer's move claimed its cut";
    EXPECT_TRUE(pending_paths().empty());
}

// A file operation ends in every window that shows a folder it changed: the
// other window showing the destination lists the copy, while a window
// showing another folder is not listed again (what changed there outside
// the program stays unseen until it reloads).
TEST_F(ExplorerDispatchTest, AFinishedOperationIsListedInEveryWindowShowingTheFolder) {
    ExplorerHarness h(temp / "data");
    auto first = h.open(target.string());
    auto second = h.open(target.string());
    auto elsewhere = h.open(source.string());
    const std::vector<std::string> before = h.row_names(elsewhere);
    temp.write_file("source/outside.txt", "made by another program");
    h.update(first, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        apply_effect(v, {core::FileOperation{.kind = core::OperationKind::Copy, .items = {at("a.txt")},
                                             .destination = target.string()}},
                     cx);
    });
    ASSERT_TRUE(settle(h, [&] { return std::filesystem::exists(target / "a.txt") && running_file_operations() == 0; }));
    ASSERT_TRUE(settle(h, [&] { return h.row_names(second) == std::vector<std::string>{"a.txt"}; }))
        << "the second window lists the copy";
    EXPECT_EQ(h.row_names(first), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(h.row_names(elsewhere), before) << "a folder the operation did not change is not listed again";

    // A new folder made in the second window shows in the first.
    h.update(second, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        std::filesystem::create_directory(target / "made");
        v.dispatch({core::ScreenCommand::OperationFinished{{(target / "made").string()}, {target.string()}, {}}}, cx);
    });
    ASSERT_TRUE(settle(h, [&] { return h.row_names(first).size() == 2; }));
    EXPECT_EQ(h.row_names(first), (std::vector<std::string>{"made", "a.txt"})) << "folders first";
}

// ---- drops -------------------------------------------------------------------------

TEST_F(ExplorerDispatchTest, DropsPlanNumberedNamesLeaveOutWhatCannotMoveAndCopyFromOtherPrograms) {
    temp.write_file("source/x", "1");
    temp.write_file("elsewhere/x", "2");
    temp.make_folder("source/folder/sub");
    std::filesystem::create_symlink(temp / "nowhere", target / "link.txt");
    ExplorerHarness h(temp / "data");
    auto view = h.open(source.string());
    auto drop = [&](std::vector<std::string> paths, const std::filesystem::path& to, bool other_app, bool control) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { drop_paths(v, paths, to.string(), other_app, control, cx); });
    };

    drop({at("a.txt")}, source, false, false);
    EXPECT_EQ(names_in(source), (std::vector<std::string>{"a.txt", "b.txt", "folder", "x"})) << "already there";
    drop({at("a.txt")}, source, false, true);
    drop({at("a.txt")}, source, false, true);
    EXPECT_EQ(names_in(source), (std::vector<std::string>{"a (2).txt", "a (3).txt", "a.txt", "b.txt", "folder", "x"}));

    drop({at("folder"), at("x")}, source / "folder/sub", false, false);
    EXPECT_TRUE(std::filesystem::exists(source / "folder/sub/x")) << "the other item still moves";
    EXPECT_TRUE(std::filesystem::exists(source / "folder")) << "a folder never goes into itself";

    drop({(source / "folder/sub/x").string(), (temp / "elsewhere/x").string(), at("b.txt")}, target, true, false);
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"b.txt", "link.txt", "x", "x (2)"}));
    EXPECT_TRUE(std::filesystem::exists(source / "b.txt")) << "items from another program are copied";

    drop({at("a.txt")}, target, false, true);
    EXPECT_TRUE(std::filesystem::exists(target / "a.txt"));
    temp.write_file("source/link.txt", "l");
    drop({at("link.txt")}, target, false, true);
    EXPECT_TRUE(std::filesystem::exists(target / "link (2).txt")) << "a dangling link's name is taken";
    EXPECT_TRUE(std::filesystem::is_symlink(target / "link.txt"));
}

TEST_F(ExplorerDispatchTest, ANameTakenAfterPlanningIsMetByTheTransferAndNothingIsReplaced) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(source.string());
    core::TransferHub& transfers = *h.read(view).hub->transfers;
    transfers.set_paused(true);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { drop_paths(v, {at("a.txt")}, target.string(), true, false, cx); });
    temp.write_file("target/a.txt", "theirs");
    transfers.set_paused(false);
    (void)transfers.run_rows();
    const core::RowsSnapshot rows = transfers.snapshot();
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].state, core::RowState::Waiting) << "the name question is asked";
    EXPECT_EQ(vorna::testing::read_file(target / "a.txt"), "theirs");
    (void)transfers.answer_conflict(rows.rows[0].id, core::ConflictAnswer::Cancel);
}

// A move hands the status read in planning on to the queue; each row must get
// its own item's, or the transfer finds the item changed and refuses it.
TEST_F(ExplorerDispatchTest, AMixedDropOfMovesAndCopiesQueuesEachItemWithItsOwnStatus) {
    const auto elsewhere = vorna::testing::temp_folder_on_another_device(temp.path());
    if (!elsewhere) GTEST_SKIP() << "no second file system";
    const std::filesystem::path far = elsewhere->path();
    std::ofstream(far / "far.txt") << "far away";
    std::filesystem::create_directory(far / "folder");
    std::filesystem::create_directory_symlink(far / "folder", source / "link");
    ExplorerHarness h(temp / "data");
    auto view = h.open(source.string());
    core::TransferHub& transfers = *h.read(view).hub->transfers;
    transfers.set_paused(true);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        drop_paths(v, {(far / "far.txt").string(), at("a.txt"), at("link"), at("b.txt")}, target.string(), false, false, cx);
    });
    std::map<std::string, bool> moved;
    for (const core::TransferRow& row : transfers.snapshot().rows) {
        moved[std::string(core::path_file_name(row.source))] = row.move;
        if (row.source == at("link")) transfers.cancel_queued(row.id); // links are not copied
    }
    EXPECT_EQ(moved, (std::map<std::string, bool>{{"far.txt", false}, {"a.txt", true}, {"link", false}, {"b.txt", true}}))
        << "a link goes with the device of what it leads to";

    transfers.set_paused(false);
    (void)transfers.run_rows();
    for (const core::TransferRow& row : transfers.snapshot().rows) {
        if (row.source == at("link")) continue;
        EXPECT_EQ(row.state, core::RowState::Done)
            << row.source << " " << (row.error ? row.error->render(core::UiLanguage::English) : "");
    }
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"a.txt", "b.txt", "far.txt"}));
    EXPECT_EQ(names_in(source), (std::vector<std::string>{"link"}));
    EXPECT_TRUE(std::filesystem::exists(far / "far.txt"));
}

TEST(ExplorerDropNames, NumberedNamesKeepTheExtension) {
    EXPECT_EQ(numbered_name("a.txt", 2), "a (2).txt");
    EXPECT_EQ(numbered_name(".bashrc", 2), ".bashrc (2)");
    EXPECT_EQ(numbered_name("name.", 3), "name. (3)");
    EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(numbered_name("x", 10), "x (10)");
}

} // namespace
} // namespace vorna::ui
