#include "ui/script/result_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ui/script/script_testing.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using core::json::JsonValue;
using script_testing::json;

// The documents are compared byte for byte with files beside this test;
// VORNA_UPDATE_GOLDEN=1 writes them anew after a deliberate change.
void expect_golden(const std::string& document, std::string_view name) {
    const char* source = std::getenv("VORNA_SOURCE_DIR");
    const fs::path golden = fs::path(source != nullptr ? source : ".") / "ui/script/testdata" / name;
    if (std::getenv("VORNA_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << document;
    ASSERT_TRUE(fs::exists(golden)) << golden;
    EXPECT_EQ(document, script_testing::file_text(golden)) << name;
}

TEST(ScriptResultFile, ARunsReportHasItsMembersInOrderAndEveryRecordShape) {
    ScriptReport report{.trash_cleaned = 2, .ok = false, .skipped_groups = {"g", "g"}, .root = "/tmp/시험/root"};
    const JsonValue sleep = json(R"({"op": "sleep", "ms": 0})");
    const JsonValue grouped = json(R"({"op": "reload", "group": "g", "only_os": [], "x": 1.5})");
    report.steps.push_back(executed_step_record("sleep", sleep, true, "0ms"));
    report.steps.push_back(skipped_step_record("reload", grouped, "건너뜀"));
    report.steps.push_back(skipped_step_record("probe", json(R"({"op": "probe", "skip_group": "g"})"), " 해당 없음"));
    report.steps.push_back(executed_step_record("", json("7"), false, "모르는 단계 "));
    report.steps.push_back(executed_step_record("dialog_text", json(R"({"op": "dialog_text", "text": "\"q\"\n"})"),
                                                true, "\"q\"\n"));
    expect_golden(render_script_report(report), "report_mixed.json");
}

TEST(ScriptResultFile, AnEmptyRunAndALoadFailureAreWrittenInTheSameLayout) {
    ScriptReport empty{.root = ""};
    empty.steps.push_back(load_step_record("steps 배열이 없거나 비어 있습니다"));
    expect_golden(render_script_report(empty), "report_no_steps.json");
    expect_golden(render_load_failure("시작 폴더가 홈이나 최상위입니다. 시험용 빈 폴더를 인자로 주십시오"),
                  "load_failure.json");
}

TEST(ScriptResultFile, DetailsThatAreNoUtf8AreStillWritten) {
    const std::string document = render_load_failure("/tmp/bad\xff name");
    EXPECT_NE(document.find("bad\xEF\xBF\xBD name"), std::string::npos) << document;
}

class ScriptResultWrite : public vorna::testing::TempFolderTest {};

TEST_F(ScriptResultWrite, ReplacingWritesOverAFileButNeverThroughALink) {
    const fs::path target = temp.write_file("target.txt", "precious");
    const fs::path result = temp / "result.json";
    fs::create_symlink(target, result);
    ASSERT_TRUE(write_result_file(result.string(), "{}", ResultFileRule::replace).has_value());
    EXPECT_EQ(script_testing::file_text(target), "precious");
    EXPECT_FALSE(fs::is_symlink(result));
    EXPECT_EQ(script_testing::file_text(result), "{}");

    ASSERT_TRUE(write_result_file(result.string(), "{\"ok\": true}", ResultFileRule::replace).has_value());
    EXPECT_EQ(script_testing::file_text(result), "{\"ok\": true}");
    // Nothing but the result is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path())) ++entries;
    EXPECT_EQ(entries, 2u);

    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st{};
    ASSERT_EQ(::stat(result.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(ScriptResultWrite, CreatingNewRefusesAnythingAtThePath) {
    const fs::path target = temp.write_file("target.txt", "precious");
    const fs::path link = temp / "link.json";
    fs::create_symlink(target, link);
    EXPECT_FALSE(write_result_file(link.string(), "{}", ResultFileRule::create_new).has_value());
    EXPECT_EQ(script_testing::file_text(target), "precious");
    const fs::path fresh = temp / "fresh.json";
    ASSERT_TRUE(write_result_file(fresh.string(), "{}", ResultFileRule::create_new).has_value());
    auto again = write_result_file(fresh.string(), "{}", ResultFileRule::create_new);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(result_write_failure_text(fresh.string(), again.error()),
              "결과 파일을 쓰지 못했습니다: " + fresh.string() + ": File exists (os error 17)");
}

TEST_F(ScriptResultWrite, AMissingFolderFailsBothWays) {
    const std::string path = (temp / "missing" / "r.json").string();
    EXPECT_FALSE(write_result_file(path, "{}", ResultFileRule::replace).has_value());
    EXPECT_FALSE(write_result_file(path, "{}", ResultFileRule::create_new).has_value());
}

} // namespace
} // namespace vorna::ui
