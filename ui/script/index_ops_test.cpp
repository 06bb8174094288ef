// The index, access-question and instance ops of a scenario, their waits and
// their checks, on a real window over real folders, timed by the virtual clock.
#include "ui/script/index_ops.h"

#include <gtest/gtest.h>

#include "core/stores/index_settings.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/script/timed_step_testing.h"
#include "ui/search/search_view.h"
#include "ui/shell/access_question.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {
namespace {

class IndexOps : public script_testing::TimedStepTest {
  protected:
    void SetUp() override { open(); }
    std::filesystem::path settings_file() const { return temp / "data/explorer/index-settings.json"; }
    core::IndexSettings saved() const { return core::IndexSettings::load_or_default(settings_file()).value(); }
};

TEST_F(IndexOps, EditsOfTheIndexSettingsLandInTheFileWithTheirTexts) {
    const std::string docs = temp.make_folder("root/docs").string();
    const struct {
        const char* step;
        StepOutcome outcome;
    } cases[] = {
        {R"({"op": "add_index_folder", "path": "$ROOT/docs/"})", StepOutcome::done(docs + "/")},
        {R"({"op": "add_index_folder", "path": "$ROOT/docs"})", StepOutcome::done(docs)},
        {R"({"op": "add_index_folder"})", StepOutcome::failed("path가 없습니다")},
        {R"({"op": "add_index_excluded", "path": "/srv/a"})", StepOutcome::done("/srv/a")},
        {R"({"op": "add_index_excluded", "path": "/srv/b"})", StepOutcome::done("/srv/b")},
        {R"({"op": "remove_index_excluded", "path": "/srv/a"})", StepOutcome::done("/srv/a")},
        {R"({"op": "remove_index_excluded"})", StepOutcome::failed("path가 없습니다")},
        {R"({"op": "peer_add_index_excluded", "path": "/srv/peer"})", StepOutcome::done("/srv/peer")},
        {R"({"op": "rebuild_index"})", StepOutcome::done("색인 갱신")},
        {R"({"op": "denied_reindex"})", StepOutcome::done("다시 색인")},
        {R"({"op": "access_answer", "answer": "Open"})", StepOutcome::failed("answer는 open 또는 later입니다")},
        {R"({"op": "access_answer", "answer": "later"})", StepOutcome::failed("질문이 화면에 없습니다")},
        {R"({"op": "inject_denied"})", StepOutcome::failed("root가 없습니다")},
        {R"({"op": "inject_denied", "root": "$ROOT"})",
         StepOutcome::failed("inject_denied는 debug 빌드에서만 쓸 수 있습니다")},
        {R"({"op": "denied_open"})", StepOutcome::failed("page는 files 또는 full입니다")},
        {R"({"op": "denied_open", "page": "files"})", StepOutcome::done("FilesAndFolders")},
        {R"({"op": "index_settings", "width": 900, "height": 700})", StepOutcome::done("index_settings")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.step), c.outcome) << c.step;
    const core::IndexSettings file = saved();
    EXPECT_EQ(file.folders, std::vector<std::string>{docs});
    EXPECT_EQ(file.excluded, (std::vector<std::string>{"/srv/b", "/srv/peer"}));
    EXPECT_EQ(read().index_edits->index_settings.excluded, file.excluded) << "the peer's edit was read back";
    EXPECT_TRUE(read().sheet && read().sheet->name() == "index-settings");
}

TEST_F(IndexOps, ThePeerOpNeedsTheDataFolder) {
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.services.data_folder.reset(); });
    EXPECT_EQ(run(R"({"op": "peer_add_index_excluded", "path": "/x"})"), StepOutcome::failed("데이터 폴더를 모릅니다"));
    EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(IndexOps, APeersNewExclusionReRunsTheShownSearchAtOnce) {
    temp.write_file("root/report a.txt", "a");
    temp.write_file("root/deep/report b.txt", "b");
    std::vector<std::vector<std::string>> excluded;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.search_view.update(cx, [&](SearchView& s, SearchView::Cx&) {
            s.start_worker = [&](core::SearchJob job) {
                excluded.push_back(job.excluded);
                core::ui_search_worker(std::move(job));
            };
        });
    });
    ASSERT_EQ(run(R"({"op": "search_text", "text": "report"})"), StepOutcome::done("report"));
    h.t.advance_clock(std::chrono::milliseconds(300));
    h.t.run_until_parked();
    ASSERT_EQ(excluded.size(), 1u);
    ASSERT_EQ(run(R"({"op": "peer_add_index_excluded", "path": "$ROOT/deep"})"), StepOutcome::done(root + "/deep"));
    ASSERT_EQ(excluded.size(), 2u) << "started again within the step, before any poll";
    EXPECT_EQ(excluded[1].front(), root + "/deep");
    ASSERT_EQ(run(R"({"op": "peer_add_index_excluded", "path": "$ROOT/deep"})"), StepOutcome::done(root + "/deep"));
    EXPECT_EQ(excluded.size(), 2u) << "the same rules start nothing";
}

TEST_F(IndexOps, WaitsHoldAtOnceOrTimeOutWithTheIndexStatus) {
    EXPECT_EQ(run_timed(R"({"op": "wait_access_ready"})"), StepOutcome::done("질문 끝 0ms"));
    EXPECT_EQ(run_timed(R"({"op": "wait_tab_count", "count": 1})"), StepOutcome::done("탭 1개 0ms"));
    EXPECT_EQ(run_timed(R"({"op": "wait_denied"})"), StepOutcome::done("안내 폴더 일치 0ms"));
    EXPECT_EQ(run_timed(R"({"op": "wait_tab_count", "timeout_ms": 300})"),
              StepOutcome::failed("wait_tab_count 시간 초과 (색인 상태 None)"));
    EXPECT_EQ(run_timed(R"({"op": "wait_index_done", "timeout_ms": 200})"),
              StepOutcome::failed("wait_index_done 시간 초과 (색인 상태 None)"));
    EXPECT_EQ(run_timed(R"({"op": "wait_index_started", "timeout_ms": 0})"),
              StepOutcome::failed("wait_index_started 시간 초과 (색인 상태 None)"));

    edit_access_question(
        [](AccessQuestionRecord& r, double) { r = {.pending = true, .state = AccessAnswerState::asked}; });
    const Outcome waiting = start(R"({"op": "wait_access_ready"})");
    h.t.advance_clock(std::chrono::milliseconds(250));
    EXPECT_FALSE(*waiting);
    EXPECT_EQ(run(R"({"op": "access_answer", "answer": "later"})"), StepOutcome::done("Later"));
    EXPECT_EQ(finish(waiting), StepOutcome::done("질문 끝 300ms"));
    edit_access_question([](AccessQuestionRecord& r, double) { r = {}; });
}

TEST(IndexProgressForm, EachStatusInTheFormATimeOutShows) {
    namespace p = content::index_progress;
    EXPECT_EQ(index_progress_form(p::None{}), "None");
    EXPECT_EQ(index_progress_form(p::Indexed{12}), "Done { files: 12 }");
    EXPECT_EQ(index_progress_form(p::Indexing{3, 9}), "Indexing { done: 3, total: 9 }");
    EXPECT_EQ(index_progress_form(p::Failed{"no \"disk\""}), R"(Failed("no \"disk\""))");
    EXPECT_EQ(index_progress_form(p::NoFolders{}), "NeedsSetup");
}

TEST_F(IndexOps, ChecksOfTheIndexTheQuestionAndTheDataFolderGiveTheirTexts) {
    temp.write_file("data/notes.txt", "hello there");
    temp.write_file("outside.txt", "secret");
    EXPECT_EQ(run(R"({"op": "add_index_folder", "path": "$ROOT"})"), StepOutcome::done(root));
    const struct {
        std::string members;
        StepOutcome outcome;
    } cases[] = {
        {R"("access": {"state": "done", "presented": false})",
         StepOutcome::done(R"(access {"state":"done","presented":false})")},
        {R"("access": {"state": "asking"})", StepOutcome::failed("질문 상태 done != asking")},
        {R"("denied": {"paths": [], "visible": false, "reindex_enabled": true})",
         StepOutcome::done(R"(denied {"paths":[],"visible":false,"reindex_enabled":true})")},
        {R"("denied": {"visible": true})", StepOutcome::failed("접근 거부 안내 표시 false != true")},
        {R"("denied": {"notice": "2 folders"})",
         StepOutcome::failed(
             "접근 거부 안내 문구 0 folders without access permission could not be indexed. != 2 folders")},
        {R"("index_folders": ["$ROOT"])", StepOutcome::done("index_folders [\"" + root + "\"]")},
        {R"("index_folders": ["/nope"])", StepOutcome::failed("색인 폴더 [\"" + root + "\"]에 [\"/nope\"] 없음")},
        {R"("index_patterns": "node_modules")",
         StepOutcome::failed(
             R"(제외 패턴 ["node_modules", "DerivedData", "bower_components", "site-packages", "go/pkg/mod", "Pods", "__pycache__", "actions-runner*"] != [])")},
        {R"("index_excluded": [], "index_live": true)", StepOutcome::done("index_state")},
        {R"("index_live": false)", StepOutcome::failed("실시간 색인 true != false")},
        {R"("favorites": [])", StepOutcome::done("favorites []")},
        {R"("index_progress": {"windows_min": 2.5})", StepOutcome::done("index_progress 0개 창")},
        {R"("index_progress": {"windows_min": 1})", StepOutcome::failed("진행 기록 파일 0개 < 1개")},
        {R"("index_progress": {"done": ["/a"]})", StepOutcome::failed("/a의 합친 진행 상태 None가 완료가 아님")},
        {R"("data_file": {"path": "notes.txt", "contains": "there"})", StepOutcome::done("data_file notes.txt")},
        {R"("data_file": {"path": "notes.txt", "contains": "gone"})", StepOutcome::failed("notes.txt에 gone 없음")},
        {R"("data_file": {"path": "none.txt", "missing": true})", StepOutcome::done("data_file none.txt")},
        {R"("data_file": {"path": "notes.txt", "missing": true})", StepOutcome::failed("notes.txt이(가) 있으면 안 됨")},
        {R"("data_file": {"path": "../outside.txt"})",
         StepOutcome::failed("../outside.txt은(는) 데이터 폴더 밖입니다")},
        {R"("data_file": {"path": "$ROOT/../outside.txt"})",
         StepOutcome::failed(root + "/../outside.txt은(는) 데이터 폴더 밖입니다")},
        {R"("data_file": {})", StepOutcome::failed("data_file.path가 없습니다")},
        {R"("log_contains": {"env": "VORNA_SETTINGS_REQUEST_LOG", "text": "x"})",
         StepOutcome::failed("VORNA_SETTINGS_REQUEST_LOG는 쓸 수 없는 기록 변수입니다")},
        {R"("log_contains": {"env": "VORNA_OPEN_LOG"})", StepOutcome::failed("log_contains.text가 없습니다")},
        {R"("privacy_denial": false)", StepOutcome::done("privacy_denial false")},
        {R"("index_service_excluded": [])", StepOutcome::failed("서비스 제외 폴더 None != []")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expect(c.members), c.outcome) << c.members;
}

// A real service, started on background threads over the settings file.
TEST(IndexServiceExcluded, TheCheckReadsTheFoldersTheRunningServiceLeavesOut) {
    vorna::testing::TempFolder temp;
    ui::testing::ExplorerHarness h{temp / "data", {.background_threads = 2}};
    const std::string root = temp.make_folder("root").string();
    temp.write_file("root/a.txt", "words");
    temp.write_file("data/explorer/index-settings.json", R"({"folders": [")" + root + R"("], "excluded": [")" + root +
                                                             R"(/private", "/srv/x"], "patterns": ["*.log"]})");
    auto view = h.open(root);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.window_id = h.last_window; });
    auto indexing = std::make_shared<ContentIndexing>();
    spawn_content_indexing(h.t.app(), indexing, temp / "data", h.services.fs);
    h.t.run_until_parked();
    ASSERT_TRUE(indexing->running());
    const auto step = [&](std::string_view json) { return script_testing::run_view_step(h, view, root, json); };
    const auto expect = [&](std::string_view members) { return step(R"({"op": "expect", )" + std::string(members) + "}"); };
    const struct {
        std::string members;
        StepOutcome outcome;
    } cases[] = {
        {R"("index_service_excluded": ["$ROOT/private"])", StepOutcome::done("index_state")},
        {R"("index_service_excluded": ["$ROOT//private/", "/srv/x"])", StepOutcome::done("index_state")},
        {R"("index_service_excluded": [])", StepOutcome::done("index_state")},
        {R"("index_service_excluded": ["/srv/x"])",
         StepOutcome::failed("서비스 제외 폴더 Some([\"" + root + "/private\", \"/srv/x\"]) != [\"/srv/x\"]")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expect(c.members), c.outcome) << c.members;

    // A window's edit reaches the service once its save has been handed over.
    EXPECT_EQ(step(R"({"op": "add_index_excluded", "path": "/srv/y"})"), StepOutcome::done("/srv/y"));
    h.t.run_until_parked();
    EXPECT_EQ(expect(R"("index_service_excluded": ["$ROOT/private", "/srv/x", "/srv/y"])"),
              StepOutcome::done("index_state"));

    indexing->stop();
    h.t.advance_clock(std::chrono::seconds(5));
    h.t.run_until_parked();
}

} // namespace
} // namespace vorna::ui
