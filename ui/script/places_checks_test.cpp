// The conditions on places and stores on a real window over real files and
// the real tag index of the window's data folder.
#include "ui/script/places_checks.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace vorna::ui
