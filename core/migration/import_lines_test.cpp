#include "core/migration/import_lines.h"

#include <gtest/gtest.h>

#include "core/json/json_reader.h"

namespace vorna::core {
namespace {

namespace st = import_status;
using S = SnapshotSection;
using Texts = std::vector<std::string>;

TEST(ImportLines, JoinsTheItemsThatAreNotAbsent) {
    Report report;
    report.source = ImportSource::windows;
    report.location = "/home/u/old";
    report.items = {{S::quickLinks, st::Imported{3, "quicklinks.json"}}, {S::history, st::Absent{}},
                    {S::fileTags, st::Failed{"x"}}};
    EXPECT_EQ(join_import_names(report),
              "legacy import from Windows /home/u/old complete=false: QuickLinks=imported 3, FileTags=failed (x)");
    report.items = {{S::indexLive, st::Saved{1}}, {S::index, st::InPlace{"d"}}, {S::favorites, st::Kept{"f"}},
                    {S::explorerShortcuts, st::Failed{""}}};
    report.source = ImportSource::mac;
    report.complete = true;
    EXPECT_EQ(join_import_names(report), "legacy import from Mac /home/u/old complete=true: IndexLive=saved 1, "
                                         "Index=in place, Favorites=kept, ExplorerShortcuts=failed ()");
    report.items = {{S::history, st::Absent{}}};
    EXPECT_EQ(join_import_names(report), "legacy import from Mac /home/u/old complete=true: ");
    EXPECT_EQ(section_display_name(S::viewState), "ViewState");
    EXPECT_EQ(section_display_name(S::recentServers), "RecentServers");
}

TEST(ImportLines, ReadsPathListsOfTheEarlierApplications) {
    struct Case {
        std::string_view json;
        bool objects;
        Texts paths;
    };
    const Case cases[] = {
        {R"({"Roots": ["/r"]})", false, {"/r"}},
        {R"({"roots": "no", "Roots": ["/r"]})", false, {}},
        {R"({"roots": ["/a/", "/a", "/a//"]})", false, {"/a"}},
        {R"({"roots": ["C:\\Data\\", "c:\\data", "/Data", "/data"]})", false, {"C:\\Data", "/Data", "/data"}},
        {R"({"roots": ["relative/path", "x", "1:/y", "C:", "", "/", "\\\\srv\\share", 5, null]})", false,
         {"/", "\\\\srv\\share"}},
        {R"({"roots": [{"path": "/a"}, "/b", {"path": 1}]})", false, {"/b"}},
        {R"({"roots": [{"path": "/a"}, "/b", {"path": 1}]})", true, {"/a", "/b"}},
        {R"(["/a"])", false, {}},
    };
    for (const Case& c : cases) {
        auto value = json::parse_json_value(c.json);
        ASSERT_TRUE(value) << c.json;
        EXPECT_EQ(read_json_path_list(*value, "roots", c.objects), c.paths) << c.json;
    }
}

} // namespace
} // namespace vorna::core
