// The window's index progress after each kind of service event.
#include "content/service/index_progress.h"

#include <gtest/gtest.h>

namespace vorna::content {
namespace {

namespace ip = index_progress;

ServiceEvent scan(ScanProgress::Finding f) { return service_event::Progress{"/r", {f}}; }

TEST(IndexProgressEvents, EachEventSetsTheWindowsProgress) {
    const IndexProgress before = ip::Indexing{4, 9};
    const struct {
        const char* name;
        ServiceEvent event;
        IndexProgress want;
    } cases[] = {
        {"idle leaves it", service_event::Status{Idle{}}, before},
        {"working on a folder", service_event::Status{Working{"/r"}}, ip::Finding{}},
        {"paused for any reason", service_event::Status{Paused{1}}, ip::Paused{}},
        {"counting, nothing found yet", scan({.visited = 0, .read = 0}), ip::Finding{}},
        {"counting, files found", scan({.visited = 5, .read = 3}), ip::Updating{3}},
        {"indexing begins", service_event::Progress{"/r", {ScanProgress::Indexing{.total = 7}}}, ip::Indexing{0, 7}},
        {"indexing a file", service_event::Progress{"/r", {ScanProgress::Current{"a.txt", 2, 7}}}, ip::Indexing{2, 7}},
        {"a scan's own end leaves it", service_event::Progress{"/r", {ScanProgress::Done{}}}, before},
        {"a finished run counts its files",
         service_event::RunFinished{"/r", {.added = 2, .updated = 3, .removed = 8, .unchanged = 4}}, ip::Indexed{9}},
        {"a failure carries its message", service_event::Notice{"disk full", {}}, ip::Failed{"disk full"}},
    };
    for (const auto& c : cases) EXPECT_EQ(next_index_progress(before, c.event), c.want) << c.name;
}

TEST(IndexStatusLine, EachProgressHasItsLineInEveryLanguage) {
    const struct {
        IndexProgress progress;
        std::optional<std::string> english, korean, german;
    } cases[] = {
        {ip::None{}, std::nullopt, std::nullopt, std::nullopt},
        {ip::Finding{}, "Finding documents to index", "색인할 문서 찾는 중", "Zu indizierende Dokumente werden gesucht"},
        {ip::Updating{0}, "Updating index", "색인 갱신 중", "Index wird aktualisiert"},
        {ip::Updating{3}, "Updating index (3 newly added)", "색인 갱신 중 (새로 반영 3개)",
         "Index wird aktualisiert (3 neu übernommen)"},
        // Counts go in without grouping.
        {ip::Indexing{1200, 5000}, "Indexing · 1200/5000", "색인 중 · 1200/5000", "Indizierung · 1200/5000"},
        {ip::Indexed{12345}, "Indexed · 12345 files", "색인 완료 · 12345개", "Indiziert · 12345 Dateien"},
        {ip::Paused{}, "Indexing paused", "색인 일시 정지", "Indizierung angehalten"},
        // The reason stays out of the line.
        {ip::Failed{"disk {full}"}, "Indexing failed", "색인 실패", "Indizierung fehlgeschlagen"},
        {ip::NoFolders{}, "Choose indexed folders to search document contents too", "색인 폴더를 정하면 문서 본문도 검색합니다",
         "Wählen Sie indizierte Ordner, um auch Dokumentinhalte zu durchsuchen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index_status_line(c.progress, core::UiLanguage::English), c.english);
        EXPECT_EQ(index_status_line(c.progress, core::UiLanguage::Korean), c.korean);
        EXPECT_EQ(index_status_line(c.progress, core::UiLanguage::German), c.german);
    }
    for (const core::UiLanguage language : {core::UiLanguage::Japanese, core::UiLanguage::Spanish, core::UiLanguage::French}) {
        const std::optional<std::string> line = index_status_line(ip::Indexing{1200, 5000}, language);
        ASSERT_TRUE(line);
        EXPECT_NE(line->find("1200/5000"), std::string::npos) << *line;
        EXPECT_EQ(line->find('{'), std::string::npos) << *line;
        EXPECT_NE(index_status_line(ip::Failed{"x"}, language), index_status_line(ip::Paused{}, language));
    }
}

} // namespace
} // namespace vorna::content
