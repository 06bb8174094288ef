// The "expect" step's dispatcher and its own checks, on a real window over
// real files.
#include "ui/script/expect_dispatch.h"

#include <gtest/gtest.h>

#include <set>

#include "test_support/temp_folder.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/script/op_executor.h"
#include "ui/script/view_step_testing.h"
#include "ui/sheets/archive_progress_sheet.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

class ExpectStep : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override {
        temp.write_file("root/a.txt", "a");
        temp.write_file("root/b.txt", "b");
        temp.make_folder("root/sub");
        open();
    }
    std::string path(std::string_view name) const { return root + "/" + std::string(name); }
};

TEST_F(ExpectStep, ChecksRunInTheirOwnOrderAndTheFirstFailureEndsTheStep) {
    EXPECT_EQ(expect(R"("tab_count": 1, "exists": "$ROOT/a.txt")"),
              StepOutcome::done("exists " + path("a.txt") + ", tab_count 1"))
        << "the order of the checks, not of the members";
    EXPECT_EQ(expect(R"("exists": "$ROOT/a.txt", "tab_count": 2)"), StepOutcome::failed("탭 수 1 != 2"));
    EXPECT_EQ(expect(R"("exists": "$ROOT/none", "tab_count": 2)"), StepOutcome::failed("없음: " + path("none")));
    EXPECT_EQ(expect(R"("missing": "$ROOT/a.txt")"), StepOutcome::failed("있으면 안 됨: " + path("a.txt")));
    EXPECT_EQ(expect(R"("missing": "$ROOT/none", "view_mode": "details", "lang": "en", "can_undo": false)"),
              StepOutcome::done("missing " + path("none") + ", view_mode details, lang en, can_undo false"))
        << "details of the families follow in their order";
}

TEST_F(ExpectStep, AStepWithoutAConditionOfTheRightFormFails) {
    for (std::string_view members : {R"("x": 1)", R"("tab_count": 1.0)", R"("tab_count": -1)", R"("exists": 5)",
                                     R"("list_names": "a.txt")", R"("dialog": null)"}) {
        EXPECT_EQ(expect(members), StepOutcome::failed("확인할 조건이 없습니다")) << members;
    }
    EXPECT_EQ(run(R"({"op": "expect"})"), StepOutcome::failed("확인할 조건이 없습니다"));
}

TEST_F(ExpectStep, KeysThatCannotBeCheckedYetFailAndNeverPass) {
    EXPECT_EQ(expect(R"("view_mode": "icons", "index_service_excluded": [])"),
              StepOutcome::failed("서비스 제외 폴더 None != []"))
        << "the families run in their order";
    EXPECT_EQ(expect(R"("semantic_message": "x")"), StepOutcome::failed("의미 검색 시트가 없습니다"));
    EXPECT_EQ(expect(R"("semantic_files_min": 0)"), StepOutcome::failed("의미 검색 시트가 없습니다"));
    EXPECT_EQ(expect(R"("sheet_folder": "")"), StepOutcome::failed("압축 시트가 없습니다"));
    EXPECT_EQ(expect(R"("sheet_names": [])"), StepOutcome::failed("압축 시트가 없습니다"));

    std::set<std::string_view> keys;
    std::set<CheckFamily> families;
    for (const CheckKey& key : script_check_keys()) {
        EXPECT_TRUE(keys.insert(key.key).second) << key.key << " twice";
        families.insert(key.family);
    }
    EXPECT_EQ(families.size(), 10u) << "every family has its keys";
}

TEST_F(ExpectStep, FileTextTrimsOnlyTrailingWhiteSpace) {
    temp.write_file("root/note.txt", "  hello \n\t\u3000");
    EXPECT_EQ(expect(R"("file_text": {"path": "$ROOT/note.txt", "text": "  hello"})"),
              StepOutcome::done("file_text " + path("note.txt")));
    EXPECT_EQ(expect(R"("file_text": {"path": "$ROOT/note.txt", "text": "hello"})"),
              StepOutcome::failed(path("note.txt") + " 내용 \"  hello \\n\\t\u3000\" != \"hello\""))
        << "leading white space stays";
    EXPECT_EQ(expect(R"("file_text": {"path": "$ROOT/note.txt", "text": "  hello "})"),
              StepOutcome::failed(path("note.txt") + " 내용 \"  hello \\n\\t\u3000\" != \"  hello \""))
        << "the expected text is not trimmed";
    temp.write_file("root/nul.txt", std::string_view("a\0b", 3));
    EXPECT_EQ(expect(R"("file_text": {"path": "$ROOT/nul.txt", "text": "$UNIQ"})"),
              StepOutcome::failed(path("nul.txt") + " 내용 \"a\\0b\" != \"root\""));

    EXPECT_EQ(expect(R"("file_text": "x")"), StepOutcome::failed("file_text.path가 없습니다"));
    EXPECT_EQ(expect(R"("file_text": {"text": "x"})"), StepOutcome::failed("file_text.path가 없습니다"));
    EXPECT_EQ(expect(R"("file_text": {"path": "$ROOT/note.txt", "text": 1})"),
              StepOutcome::failed("file_text.text가 없습니다"));
    EXPECT_EQ(expect(R"("file_text": {"path": "$ROOT/none", "text": ""})"),
              StepOutcome::failed(path("none") + ": No such file or directory (os error 2)"));
    temp.write_file("root/latin1.txt", "caf\xe9");
    EXPECT_EQ(expect(R"("file_text": {"path": "$ROOT/latin1.txt", "text": ""})"),
              StepOutcome::failed(path("latin1.txt") + ": stream did not contain valid UTF-8"));
}

TEST_F(ExpectStep, TabsOfTheFocusedPaneAndATabWithNoFolder) {
    EXPECT_EQ(expect(R"("tab_locations": ["$UNIQ"], "active_tab": 0, "location": "$ROOT")"),
              StepOutcome::done("location " + root + ", active_tab 0, tab_locations [\"root\"]"));
    h.dispatch(view, {core::ScreenCommand::NewTab{}});
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
    EXPECT_EQ(expect(R"("tab_count": 2, "active_tab": 1, "tab_locations": ["root", ""], "location": "")"),
              StepOutcome::done("location , tab_count 2, active_tab 1, tab_locations [\"root\", \"\"]"));
    EXPECT_EQ(expect(R"("tab_locations": [])"), StepOutcome::failed("탭 [\"root\", \"\"] != []"))
        << "an empty list is a condition";
    EXPECT_EQ(expect(R"("location": "$ROOT")"), StepOutcome::failed("위치  != " + root));
}

TEST_F(ExpectStep, LocationComparesWithBackslashesAsSlashes) {
    std::string backslashed = root;
    std::ranges::replace(backslashed, '/', '\\');
    core::json::JsonValue value(core::json::JsonObject{{"op", "expect"}, {"location", backslashed}});
    StepOutcome outcome = StepOutcome::failed("no window");
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        outcome = execute_script_step(v, "expect", ScriptStep(&value), root, *h.t.app().window(h.last_window), cx);
    });
    EXPECT_EQ(outcome, StepOutcome::done("location " + backslashed));
    EXPECT_EQ(expect(R"("location": "$ROOT/")"), StepOutcome::failed("위치 " + root + " != " + root + "/"))
        << "a trailing slash is not removed";
}

TEST_F(ExpectStep, SelectedWantsExactlyOneItemRowAndGroupHeadersDoNotCount) {
    h.dispatch(view, {core::ScreenCommand::SetGrouping{core::ViewGrouping::Kind}});
    std::size_t headers = 0;
    for (const core::RowSnapshot& row : h.read(view).focused_pane().rows) {
        headers += std::holds_alternative<core::GroupHeaderRow>(row.row) ? 1 : 0;
    }
    ASSERT_GT(headers, 0u) << "the listing is grouped";
    EXPECT_EQ(expect(R"("list_names": ["sub", "a.txt"])"), StepOutcome::done(R"(list_names ["sub", "a.txt"])"));

    h.dispatch(view, {core::ScreenCommand::KeyPressed{.key = U'a', .control = true}});
    EXPECT_EQ(expect(R"("selected": "a.txt")"), StepOutcome::failed(R"(선택 ["sub", "a.txt", "b.txt"] != a.txt)"))
        << "the headers of the groups are not among the selected rows";
    const std::vector<std::string> names = h.row_names(view);
    const auto position = std::ranges::find(names, "b.txt") - names.begin();
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = static_cast<std::uint64_t>(position)}});
    EXPECT_EQ(expect(R"("selected": "b.txt")"), StepOutcome::done("selected b.txt"));
    EXPECT_EQ(expect(R"("selected": "a.txt")"), StepOutcome::failed(R"(선택 ["b.txt"] != a.txt)"));
}

TEST_F(ExpectStep, ListNamesAndTheOpenSheet) {
    EXPECT_EQ(expect(R"("list_names": [])"), StepOutcome::done("list_names []"));
    EXPECT_EQ(expect(R"("list_names": ["a.txt", "zzz", 5])"),
              StepOutcome::failed(R"(목록에 zzz 없음: ["sub", "a.txt", "b.txt"])"));
    EXPECT_EQ(expect(R"("dialog": "none")"), StepOutcome::done("dialog none"));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::NewFolder{}}, cx); });
    EXPECT_EQ(expect(R"("dialog": "none")"), StepOutcome::failed("대화상자 new_folder != none"));
    EXPECT_EQ(expect(R"("dialog": "new_folder")"), StepOutcome::done("dialog new_folder"));
}

TEST_F(ExpectStep, OpenModalNeedsTheArchiveProgressSheetOfARunningJob) {
    EXPECT_EQ(expect(R"("open_modal": "x.zip")"), StepOutcome::failed("푸는 모달이 없습니다"));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.archive->archive_jobs.push_back(
            {.id = 1,
             .task = {core::ArchiveTask::ExtractHere{.archive = "/data/x.zip", .password = std::nullopt}},
             .follow_up = {ArchiveFollowUp::QueuedRun{}}});
        open_sheet(v, Sheet{sheet::ArchiveProgress{}}, cx);
    });
    EXPECT_EQ(expect(R"("open_modal": "x.zip")"), StepOutcome::done(R"(open_modal "Extracting 'x.zip'" "Preparing")"));
    EXPECT_EQ(expect(R"("open_modal": "y.zip")"),
              StepOutcome::failed(R"(모달 제목 "Extracting 'x.zip'"에 "y.zip"가 없습니다)"));
}

TEST_F(ExpectStep, CanUndoReadsTheSharedUndoHistory) {
    EXPECT_EQ(expect(R"("can_undo": true)"), StepOutcome::failed("실행 취소 가능 false != true"));
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) {
        v.hub->transfers->run_job(core::TransferJob{
            .operation = {.kind = core::OperationKind::Copy, .items = {path("a.txt")}, .destination = path("sub")}});
    });
    EXPECT_EQ(expect(R"("can_undo": true, "exists": "$ROOT/sub/a.txt")"),
              StepOutcome::done("exists " + path("sub/a.txt") + ", can_undo true"));
}

} // namespace
} // namespace vorna::ui
