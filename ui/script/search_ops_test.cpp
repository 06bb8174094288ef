// The search steps and checks of a scripted run on a real window over real
// files; the worker runs inline so that its hits wait for the clock.
#include "ui/script/search_ops.h"

#include <gtest/gtest.h>

#include "ui/script/open_capture.h"
#include "ui/script/search_checks.h"
#include "ui/script/view_step_testing.h"
#include "ui/search/search_view.h"

namespace vorna::ui {
namespace {

using script_testing::ScriptViewTest;

class SearchSteps : public ScriptViewTest {
protected:
    std::vector<std::string> launched;

    void SetUp() override {
        h.services.open_item = [this](const std::string& path, OpenFailed) -> std::expected<void, base::OsError> {
            launched.push_back(path);
            return {};
        };
    }
    void TearDown() override { end_open_capture(); }
    void open_inline() {
        open();
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
            v.search_view.update(cx, [](SearchView& s, SearchView::Cx&) { s.start_worker = core::ui_search_worker; });
        });
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            h.t.advance_clock(std::chrono::milliseconds(100));
            h.t.run_until_parked();
        }
    }
};

TEST_F(SearchSteps, EachOpAnswersWithItsDetailOrItsMessage) {
    open_inline();
    struct Case {
        const char* step;
        StepOutcome outcome;
    };
    const Case cases[] = {
        {R"({"op": "search_reach"})", StepOutcome::failed("reach는 folder 또는 indexed입니다: None")},
        {R"({"op": "search_reach", "reach": "indexed"})", StepOutcome::done("indexed")},
        {R"({"op": "search_reach", "reach": "indexed"})", StepOutcome::done("indexed")},
        {R"({"op": "search_mode", "mode": "Name"})", StepOutcome::failed("mode는 name 또는 content입니다: Some(\"Name\")")},
        {R"({"op": "search_mode", "mode": "name"})", StepOutcome::done("name")},
        {R"({"op": "search_text"})", StepOutcome::failed("모르는 단계 search_text")},
        {R"({"op": "search_select", "name": "a.txt"})", StepOutcome::failed("검색 결과에 a.txt이(가) 없습니다")},
        {R"({"op": "search_open"})", StepOutcome::failed("선택한 검색 결과가 없습니다")},
        {R"({"op": "search_fixture", "hits": []})", StepOutcome::done("0개 결과")},
        {R"({"op": "search_fixture", "hits": [{"path": "$ROOT/a"}, {"snippet": "x"}]})",
         StepOutcome::failed("hit에 path가 없습니다")},
        {R"({"op": "record_opens"})", StepOutcome::done("파일 열기 기록")},
        {R"({"op": "search_clear"})", StepOutcome::done()},
        {R"({"op": "wait_search", "timeout_ms": 0})", StepOutcome::failed("wait_search 시간 초과: 검색 세션 없음")},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.step), c.outcome) << c.step;
    EXPECT_TRUE(read().search_state.reach_all);
}

TEST_F(SearchSteps, AScenarioSearchesWaitsSelectsAndOpensWithNothingLaunched) {
    temp.write_file("root/report a.txt", "x");
    temp.write_file("root/deep/report b.txt", "x");
    temp.write_file("root/other.txt", "x");
    open_inline();
    EXPECT_EQ(expect(R"("opened_none": true)"), StepOutcome::done("opened_none")) << "before any search step";
    EXPECT_EQ(expect(R"("search_held": false)"), StepOutcome::done("search_held false"));
    EXPECT_EQ(expect(R"("search_held": true)"), StepOutcome::failed("검색 보류 false != true"));
    ASSERT_EQ(run(R"({"op": "search_text", "text": "report"})"), StepOutcome::done("report"));
    const auto waiting = script_testing::start_view_step(h, view, root, R"({"op": "wait_search", "hits": ["report a.txt"]})");
    settle();
    ASSERT_TRUE(*waiting);
    EXPECT_TRUE((*waiting)->ok()) << (*waiting)->text;
    EXPECT_TRUE((*waiting)->text.starts_with("결과 2개 ")) << (*waiting)->text;

    EXPECT_EQ(expect(R"("search": {"mode": "name", "hits": ["report b.txt"], "absent": ["other.txt"], "count": 2})"),
              StepOutcome::done(R"(search {"mode":"name","hits":["report b.txt"],"absent":["other.txt"],"count":2})"));
    const struct {
        const char* members;
        const char* failure;
    } failures[] = {
        {R"("search": {"mode": "content"})", "검색 방식 content=false != content"},
        {R"("search": {"count": 3})", R"(결과 수 2 != 3: ["report a.txt", "report b.txt"])"},
        {R"("search": {"query": "x"})", R"(질의 "report" != "x")"},
        {R"("search": {"hits": ["z"]})", R"(결과에 z 없음: ["report a.txt", "report b.txt"])"},
        {R"("search": {"hit_page": {"name": "report a.txt", "page": 3}})", "report a.txt 쪽 None != Some(3)"},
        {R"("search": {"hit_count_min": {"name": "report a.txt"}})", "hit_count_min.n이 없습니다"},
        {R"("search": {"hit_detail_contains": {"name": "report b.txt", "text": "nowhere"}})", nullptr},
    };
    for (const auto& f : failures) {
        const StepOutcome outcome = expect(f.members);
        EXPECT_FALSE(outcome.ok()) << f.members;
        if (f.failure != nullptr) {
            EXPECT_EQ(outcome.text, f.failure) << f.members;
        }
    }
    EXPECT_TRUE(expect(R"("search": {"hit_detail_contains": {"name": "report b.txt", "text": "/deep"}})").ok());

    EXPECT_EQ(run(R"({"op": "search_select", "name": "report b.txt"})"), StepOutcome::done("report b.txt"));
    EXPECT_EQ(run(R"({"op": "search_open"})"), StepOutcome::done(root + "/deep/report b.txt"));
    EXPECT_EQ(expect(R"("opened": ["report b.txt"])"), StepOutcome::done("opened"));
    EXPECT_EQ(expect(R"("opened": ["$ROOT/deep/report b.txt"])").text,
              R"(열린 항목 ["report b.txt"]에 )" + root + "/deep/report b.txt 없음")
        << "entries are compared by their last component";
    EXPECT_EQ(expect(R"("opened_none": true)").text, R"(열린 항목이 있으면 안 됨: [")" + root + R"(/deep/report b.txt"])");
    EXPECT_TRUE(launched.empty()) << "recorded, not opened";
}

TEST(SearchCheckReaders, FixtureHitsSaturateTheirPageAndIndexRootsStayInsideTheStart) {
    const auto hit = [](const char* text) { return read_fixture_hit(script_testing::json(text), "/r"); };
    EXPECT_EQ(hit(R"({"path": "$ROOT/a.pdf", "page": -2})")->page, 0u);
    EXPECT_EQ(hit(R"({"path": "$ROOT/a.pdf", "page": 2.7, "seconds": 3})")->page, 2u);
    EXPECT_EQ(hit(R"({"path": "$ROOT/a.pdf", "page": 1e12})")->page, 4294967295u);
    EXPECT_EQ(hit(R"({"path": "$ROOT/a.pdf", "seconds": 3})")->seconds, 3.0);
    EXPECT_EQ(hit(R"({"path": "$ROOT/a.pdf"})")->path, "/r/a.pdf");
    EXPECT_EQ(hit(R"({"path": 3})").error(), "hit에 path가 없습니다");

    SearchHitRows session{.query = "q", .rows = {{.name = "a"}, {.name = "a"}}};
    const core::json::JsonValue twice = script_testing::json(R"({"hits": ["a", "a"], "count": 2})");
    EXPECT_EQ(check_script_search_hits(session, &twice), std::nullopt) << "one hit answers a name twice; count counts hits";
}

} // namespace
} // namespace vorna::ui
