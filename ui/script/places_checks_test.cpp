// The conditions on places and stores on a real window over real files and
// the real tag index of the window's data folder.
#include "ui/script/places_checks.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/clipboard/file_clipboard.h"
#include "test_support/scoped_env.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/script/view_step_testing.h"

namespace vorna::ui {
namespace {

class PlacesChecks : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override {
        temp.write_file("root/a.txt", "a");
        env.set("VORNA_DATA_DIR", (temp / "data").string());
        open();
    }
    std::string path(std::string_view name) const { return root + "/" + std::string(name); }
    vorna::testing::ScopedEnv env;
};

TEST_F(PlacesChecks, TagsAreComparedAsTagsAndTheIndexEntryAsASet) {
    EXPECT_EQ(expect(R"("tags": {"path": "$ROOT/a.txt", "names": []})"), StepOutcome::done("tags " + path("a.txt") + " []"));
    EXPECT_EQ(expect(R"("index_tags": {"path": "$ROOT/a.txt", "names": []})"),
              StepOutcome::done("index_tags " + path("a.txt") + " []"));
    EXPECT_EQ(expect(R"("index_tags": {"path": "$ROOT/a.txt", "names": ["red"]})"),
              StepOutcome::failed(path("a.txt") + R"( 앱 색인 태그 None != ["red"])"));

    EXPECT_EQ(run(R"({"op": "index_tags", "path": "$ROOT/a.txt", "names": ["Red", "work"]})"),
              StepOutcome::done(path("a.txt") + R"( ["Red", "work"])"));
    const struct {
        std::string_view members;
        StepOutcome outcome;
    } cases[] = {
        {R"("index_tags": {"path": "$ROOT/a.txt", "names": ["work", "red"]})",
         StepOutcome::done("index_tags " + path("a.txt") + R"( ["work", "red"])")},
        {R"("index_tags": {"path": "$ROOT/a.txt", "names": ["work"]})",
         StepOutcome::failed(path("a.txt") + R"( 앱 색인 태그 Some(["Red", "work"]) != ["work"])")},
        {R"("tags": {"path": "$ROOT/a.txt", "names": ["red"]})", StepOutcome::done("tags " + path("a.txt") + R"( ["red"])")},
        {R"("tags": {"path": "$ROOT/a.txt", "names": ["home", "red", "car"]})",
         StepOutcome::failed(path("a.txt") + R"( 태그 ["Red", "work"]에 ["home", "car"] 없음)")},
        {R"("tags": {"path": "$ROOT/a.txt", "names": []})",
         StepOutcome::failed(path("a.txt") + R"( 태그가 남아 있음: ["Red", "work"])")},
        {R"("tags": {"names": []})", StepOutcome::failed("tags.path가 없습니다")},
        {R"("index_tags": true)", StepOutcome::failed("index_tags.path가 없습니다")},
    };
    for (const auto& c : cases) EXPECT_EQ(expect(c.members), c.outcome) << c.members;

    EXPECT_EQ(run(R"({"op": "index_tags", "path": "$ROOT/a.txt", "names": []})"), StepOutcome::done(path("a.txt") + " []"));
    EXPECT_EQ(expect(R"("index_tags": {"path": "$ROOT/a.txt", "names": []})").state, StepOutcome::State::done);
    EXPECT_EQ(run(R"({"op": "index_tags", "path": ")" + (temp / "elsewhere.txt").string() + R"(", "names": ["x"]})"),
              StepOutcome::failed((temp / "elsewhere.txt").string() + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_EQ(run(R"({"op": "record_recent", "path": "/etc/passwd"})"),
              StepOutcome::failed("/etc/passwd은(는) 시나리오 폴더 밖입니다"));
    EXPECT_EQ(run(R"({"op": "record_recent", "path": "$ROOT/a.txt"})"), StepOutcome::done(path("a.txt")));
}

TEST_F(PlacesChecks, EachPlaceConditionAnswersFromTheWindowsState) {
    const struct {
        std::string_view members;
        StepOutcome outcome;
    } cases[] = {
        {R"("sidebar_has": "Home")", StepOutcome::failed("확인할 조건이 없습니다")},
        {R"("sidebar_has": ["Nowhere"])", StepOutcome::failed("사이드바에 Nowhere 줄이 없음: ")},
        {R"("airdrop_row_matches_platform": true)", StepOutcome::done("airdrop_row false")},
        {R"("airdrop_row_matches_platform": false)", StepOutcome::failed("확인할 조건이 없습니다")},
        {R"("volume_ejectable": {"path": "/", "value": false})", StepOutcome::done("volume_ejectable / false")},
        {R"("volume_ejectable": {"path": "/", "value": "true"})", StepOutcome::failed("volume_ejectable.value가 없습니다")},
        {R"("volume_ejectable": {"value": true})", StepOutcome::failed("volume_ejectable.path가 없습니다")},
        {R"("no_eject_on_root_volume": true)", StepOutcome::done("no_eject_on_root_volume / (꺼내기 단추 0개)")},
        {R"("server_error_contains": "")", StepOutcome::failed("서버 연결 오류 문구가 없습니다")},
        {R"("recent_servers": 0, "location_kind": "folder")", StepOutcome::done("recent_servers 0, location_kind folder")},
        {R"("recent_servers": 1.0)", StepOutcome::failed("확인할 조건이 없습니다")},
        {R"("location_kind": "trash")", StepOutcome::failed("위치 종류 folder != trash")},
        {R"("storage": true)", StepOutcome::failed("저장 공간 측정이 끝나지 않았습니다")},
        {R"("pane_error_contains": "x")", StepOutcome::failed("목록 오류가 없습니다")},
        {R"("list_missing": ["zz", 3])", StepOutcome::done(R"(list_missing [String("zz"), Number(3)])")},
        {R"("list_missing": [])", StepOutcome::done("list_missing []")},
        {R"("list_missing": ["$ROOT", "a.txt"])", StepOutcome::failed(R"(목록에 a.txt이(가) 있으면 안 됨: ["a.txt"])")},
    };
    for (const auto& c : cases) {
        const StepOutcome outcome = expect(c.members);
        if (c.members.starts_with(R"("sidebar_has": [)")) {
            EXPECT_TRUE(outcome.text.starts_with(c.outcome.text)) << outcome.text;
            continue;
        }
        EXPECT_EQ(outcome, c.outcome) << c.members;
    }
    EXPECT_EQ(run(R"({"op": "wait_volumes", "timeout_ms": 0})"), StepOutcome::done("0ms"));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sidebar.update(cx, [](SidebarView& sidebar, SidebarView::Cx&) { sidebar.volumes_read = false; });
    });
    EXPECT_EQ(expect(R"("no_eject_on_root_volume": true)"),
              StepOutcome::failed("볼륨 목록을 아직 읽지 않았습니다(wait_volumes 뒤에 확인)"));
    EXPECT_EQ(run(R"({"op": "wait_volumes", "timeout_ms": 0})"), StepOutcome::failed("볼륨 목록을 읽지 못했습니다"));
}

// The system clipboard of a test whose writes wait until released, as a
// clipboard tool on a busy machine may take seconds; a read answers with what
// was last written.
class HeldClipboard final : public core::FileClipboard {
public:
    std::expected<core::FileClipboardContent, core::FileClipboardError> read(std::stop_token) const override {
        std::lock_guard lock(mutex_);
        read_ = true;
        changed_.notify_all();
        return core::FileClipboardContent{stamp_, files_};
    }
    std::expected<void, std::string> write(const core::ClipboardList& list) const override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return released_; });
        files_ = list;
        ++stamp_;
        return {};
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Whether a read begins within the limit (a check that one does not: the limit is short).
    bool read_within(std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return read_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool read_ = false;
    bool released_ = false;
    mutable std::uint64_t stamp_ = 0;
    mutable std::optional<core::ClipboardList> files_;
};

class ClipboardCheck : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override {
        temp.write_file("root/a.txt", "a");
        env.set("VORNA_DATA_DIR", (temp / "data").string());
        h.services.file_clipboard = clipboard;
        open();
    }
    std::shared_ptr<HeldClipboard> clipboard = std::make_shared<HeldClipboard>();
    vorna::testing::ScopedEnv env;
};

// A copy's write to the system clipboard runs on a thread of its own; the
// check reads the clipboard once every copy made before it is written, as a
// paste does, not the list an unfinished write is about to replace.
TEST_F(ClipboardCheck, TheClipboardIsReadOnceTheCopiesBeforeTheCheckAreWritten) {
    ASSERT_TRUE(run(R"({"op": "select", "name": "a.txt"})").ok());
    ASSERT_TRUE(run(R"({"op": "app_menu", "id": "copy"})").ok());
    bool read_before_the_write = false;
    std::thread releasing([&] {
        read_before_the_write = clipboard->read_within(std::chrono::milliseconds(500));
        clipboard->release();
    });
    const StepOutcome checked = expect(R"("clipboard_files": {"paths": ["$ROOT/a.txt"]})");
    releasing.join();
    EXPECT_FALSE(read_before_the_write);
    EXPECT_EQ(checked, StepOutcome::done("clipboard_files [\"" + root + "/a.txt\"] cut=false"));
}

} // namespace
} // namespace vorna::ui
