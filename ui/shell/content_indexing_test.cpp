// The program's content service over a real data folder and a real index,
// driven through its start, restart and poll loop on the kelv test platform:
// nothing blocks the main thread, a failed start is tried again on
// "cmd:index", and a folder added to the settings is indexed, published in
// the progress file, counted and announced once.
#include "ui/shell/content_indexing_loop.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "content/search/content_searcher.h"
#include "content/search/semantic_search.h"
#include "content/search/similar_files.h"
#include "core/digest/sha256.h"
#include "core/stores/index_progress.h"
#include "kelv/testing/test_app.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/engine_worker/embedding_engine.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "testing/tiny_models.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/shell/about_window.h"
#include "ui/shell/windows.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
namespace ip = content::index_progress;
using namespace std::chrono_literals;

std::shared_ptr<const core::LocalFileSystem> disk() {
    static const platform::LinuxCoreOs os;
    return std::make_shared<core::DiskFileSystem>(os);
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The virtual clock moves on, poll by poll, until the condition holds; the
// real time it may take is bounded by the patience of every wait.
bool poll_until(kelv::TestApp& test, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        test.advance_clock(120ms);
        test.run_until_parked();
    }
    return true;
}

struct IndexingFixture : ::testing::Test {
    vorna::testing::TempFolder temp;
    fs::path data = temp.path() / "data";
    std::string docs = (temp.path() / "docs").string();
    kelv::TestApp test{{.background_threads = 2}};
    kelv::App& app = test.app();
    // Every blocking wait of the service must happen off the main thread.
    std::shared_ptr<ContentIndexing> indexing = std::make_shared<ContentIndexing>(
        [this] { EXPECT_FALSE(test.dispatcher().is_main_thread()) << "the main thread waited on the index"; });

    IndexingFixture() {
        fs::create_directories(fs::path(docs));
        app.set_global(AboutHost{.about = std::nullopt, .language = core::UiLanguage::English});
    }
    // Stopped, the poll loop and the heartbeat end at their next turn.
    ~IndexingFixture() override {
        indexing->stop();
        test.advance_clock(5s);
        test.run_until_parked();
    }

    void name_folders(const std::string& folders) {
        temp.write_file("data/explorer/index-settings.json", "{\"folders\": [" + folders + "]}");
    }
};

TEST_F(IndexingFixture, AFailedStartShowsFailedUntilCmdIndexStartsIt) {
    // Without a data folder there is no index and nothing to say.
    restart_content_indexing(app, indexing, std::nullopt, disk());
    test.run_until_parked();
    EXPECT_EQ(indexing->index_progress(), content::IndexProgress{ip::None{}});

    name_folders("\"" + docs + "\"");
    // The index's own folder is taken by a file.
    temp.write_file("data/explorer/content-index", "not a folder");
    spawn_content_indexing(app, indexing, data, disk());
    test.run_until_parked();
    EXPECT_FALSE(indexing->running());
    const content::IndexProgress progress = indexing->index_progress();
    ASSERT_TRUE(std::holds_alternative<ip::Failed>(progress));
    EXPECT_FALSE(std::get<ip::Failed>(progress).message.empty());
    EXPECT_EQ(index_status_line_of(app, core::UiLanguage::English), "Indexing failed");

    fs::remove(data / "explorer" / "content-index");
    reload_content_indexing(app, indexing, data, disk());
    test.run_until_parked();
    EXPECT_TRUE(indexing->running());

    // A restart replaces the service, its old thread stopped off the main thread.
    restart_content_indexing(app, indexing, data, disk());
    EXPECT_EQ(indexing->index_progress(), content::IndexProgress{ip::Finding{}});
    test.run_until_parked();
    EXPECT_TRUE(indexing->running());
}

TEST_F(IndexingFixture, AHeldBackStartStartsNothing) {
    name_folders("\"" + docs + "\"");
    defer_index_start(std::nullopt);
    spawn_content_indexing(app, indexing, data, disk());
    test.run_until_parked();
    end_index_start_deferral();
    EXPECT_FALSE(indexing->running());
    EXPECT_EQ(indexing->index_progress(), content::IndexProgress{ip::None{}});
    EXPECT_FALSE(fs::exists(data / "explorer" / "content-index"));
}

// Without a named folder the first start says at once, for the windows'
// first frames, that folders are to be chosen, and starts nothing; named
// folders are left to the start off the main thread.
TEST_F(IndexingFixture, TheFirstStartSaysAtOnceWhetherFoldersAreToBeChosen) {
    spawn_content_indexing(app, indexing, data, disk());
    EXPECT_EQ(index_status_line_of(app, core::UiLanguage::English),
              "Choose indexed folders to search document contents too");
    test.advance_clock(1s); // the poll after the start looks once and ends
    EXPECT_FALSE(indexing->running());
    EXPECT_FALSE(indexing->poll_running);
    EXPECT_FALSE(fs::exists(data / "explorer" / "content-index")) << "no folder, no index file";

    name_folders("\"" + docs + "\"");
    ContentIndexing named_first;
    EXPECT_FALSE(named_first.settle_without_folders(data)) << "named folders are left to the start";
    EXPECT_EQ(named_first.index_progress(), content::IndexProgress{ip::None{}});
}

TEST_F(IndexingFixture, AFolderAddedToTheSettingsIsIndexedPublishedCountedAndAnnouncedOnce) {
    for (int i = 0; i < 3; ++i)
        temp.write_file("docs/note" + std::to_string(i) + ".txt", "words to find");
    // Another process's file, a day and more old, and one of this process however old.
    const fs::path stale =
        temp.write_file("data/explorer/index-progress-999999-1.json", R"({"updated_ms": 1, "folders": []})");
    const fs::path own =
        temp.write_file("data/explorer/" + core::progress_file_name(static_cast<std::uint32_t>(::getpid()), 999),
                        R"({"updated_ms": 1, "folders": []})");
    const fs::path notices = temp.path() / "notices.jsonl";
    ASSERT_EQ(::setenv("VORNA_NOTIFY_LOG", notices.c_str(), 1), 0);

    name_folders("");
    spawn_content_indexing(app, indexing, data, disk());
    test.run_until_parked();
    EXPECT_EQ(indexing->index_progress(), content::IndexProgress{ip::NoFolders{}});
    EXPECT_FALSE(indexing->running()) << "no folder, no service";

    name_folders("\"" + docs + "\"");
    reload_content_indexing(app, indexing, data, disk());
    ASSERT_TRUE(poll_until(test, [&] {
        return indexing->index_progress() == content::IndexProgress{ip::Indexed{3}} &&
               !indexing->tracker().pending(true);
    })) << index_status_line_of(app, core::UiLanguage::English).value_or("none");
    EXPECT_EQ(index_status_line_of(app, core::UiLanguage::English), "Indexed · 3 files");

    // The progress file: this process's, the folder done with its count.
    const std::vector<core::ProgressFileRef> files = core::list_progress_files(data / "explorer");
    std::optional<core::ProgressFile> published;
    for (const core::ProgressFileRef& file : files) {
        if (file.path != own) published = core::load_progress_file(file.path);
    }
    ASSERT_TRUE(published);
    ASSERT_EQ(published->folders.size(), 1u);
    EXPECT_EQ(published->folders[0].path, docs);
    EXPECT_EQ(published->folders[0].progress, (core::FolderProgress{.state = core::ProgressState::done, .files = 3}));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(own));

    // One notice, from the notice thread.
    ASSERT_TRUE(poll_until(test, [&] { return fs::exists(notices) && read_text(notices).ends_with("\n"); }));
    EXPECT_EQ(read_text(notices),
              "{\"title\":\"Vorna indexing finished\",\"body\":\"3 files in docs can now be searched by content.\"}\n");
    ::unsetenv("VORNA_NOTIFY_LOG");

    // The heartbeat keeps a finished file fresh: the first beat after five
    // minutes rewrites it. (That it waits the five minutes is the publisher's
    // own test: here the live service's threads may rewrite the file sooner.)
    const auto record_now = [&] {
        std::optional<core::ProgressFile> record;
        for (const core::ProgressFileRef& file : core::list_progress_files(data / "explorer")) {
            if (file.path != own) record = core::load_progress_file(file.path);
        }
        return record;
    };
    ASSERT_TRUE(poll_until(test, [&] { return indexing->tracker().stats_requests.empty(); }));
    const std::optional<core::ProgressFile> written = record_now();
    ASSERT_TRUE(written);
    ASSERT_TRUE(poll_until(test, [&] { return core::now_millis() > written->updated_ms; }));
    test.advance_clock(305s);
    test.run_until_parked();
    EXPECT_GT(record_now()->updated_ms, written->updated_ms);
}

TEST_F(IndexingFixture, TheSettingsFileGoneTheIndexFallsBackToNoFolders) {
    temp.write_file("docs/a.txt", "text");
    name_folders("\"" + docs + "\"");
    spawn_content_indexing(app, indexing, data, disk());
    ASSERT_TRUE(poll_until(test, [&] { return std::holds_alternative<ip::Indexed>(indexing->index_progress()); }));

    fs::remove(data / "explorer" / "index-settings.json");
    reload_content_indexing(app, indexing, data, disk());
    test.run_until_parked();
    EXPECT_TRUE(indexing->folders().empty());
    EXPECT_EQ(indexing->index_progress(), content::IndexProgress{ip::NoFolders{}});
    EXPECT_TRUE(indexing->tracker().folder_progress.empty());
}

TEST_F(IndexingFixture, UpdateIndexReadsEachFolderAgainInTheSameServiceAndAnnouncesTheirEnd) {
    temp.write_file("docs/a.txt", "words to find");
    temp.write_file("more/b.txt", "other words");
    const std::string more = (temp.path() / "more").string();
    name_folders("\"" + docs + "\", \"" + more + "\"");
    spawn_content_indexing(app, indexing, data, disk());
    ASSERT_TRUE(poll_until(test, [&] {
        return indexing->index_progress() == content::IndexProgress{ip::Indexed{2}} &&
               !indexing->tracker().pending(true);
    }));
    const content::SharedContentIndex index = indexing->search_index();
    const fs::path notices = temp.path() / "notices.jsonl";
    vorna::testing::ScopedEnv env;
    env.set("VORNA_NOTIFY_LOG", notices.string());

    reindex_content_folders(app, indexing, {docs, more}, data, disk());
    test.run_until_parked();
    const IndexTracker asked = indexing->tracker();
    ASSERT_EQ(asked.jobs.size(), 2u) << "one numbered run a folder";
    EXPECT_EQ(asked.jobs[0].folder, docs);
    EXPECT_EQ(asked.jobs[1].folder, more);
    EXPECT_NE(asked.jobs[0].request, asked.jobs[1].request);
    EXPECT_EQ(indexing->index_progress(), content::IndexProgress{ip::Finding{}});

    ASSERT_TRUE(poll_until(test, [&] { return fs::exists(notices) && read_text(notices).ends_with("\n"); }));
    EXPECT_EQ(read_text(notices),
              "{\"title\":\"Vorna indexing finished\",\"body\":\"2 files indexed in 2 folders\"}\n");
    EXPECT_TRUE(indexing->tracker().jobs.empty());
    EXPECT_EQ(indexing->search_index(), index) << "the running service did it: no restart";
}

// Background work runs on the test's thread here, so the test can act
// between the start's reading of the file and the end of its restart.
TEST(ContentIndexingRestart, AChangeWhileAStartRunsIsFollowedOnceItEnds) {
    vorna::testing::TempFolder temp;
    kelv::TestApp test;
    const std::string docs = temp.make_folder("docs").string();
    temp.write_file("docs/a.txt", "words to find");
    temp.write_file("data/explorer/index-settings.json", R"({"folders": []})");
    auto indexing = std::make_shared<ContentIndexing>();
    spawn_content_indexing(test.app(), indexing, temp.path() / "data", disk());
    while (!std::holds_alternative<ip::NoFolders>(indexing->index_progress()))
        ASSERT_TRUE(test.dispatcher().tick()) << "the start never read the file";
    // "cmd:index" after the start read the file, before its restart ended.
    temp.write_file("data/explorer/index-settings.json", "{\"folders\": [\"" + docs + "\"]}");
    reload_content_indexing(test.app(), indexing, temp.path() / "data", disk());
    EXPECT_TRUE(poll_until(test, [&] { return indexing->index_progress() == content::IndexProgress{ip::Indexed{1}}; }))
        << index_status_line_of(test.app(), core::UiLanguage::English).value_or("none");
    indexing->stop();
    test.advance_clock(5s);
    test.run_until_parked();
}

// The tiny text model and its projector under the table's names in the
// data folder's model folder, with a table of their digests and sizes; the
// service's embedder comes from them through a real worker.
struct EmbeddingIndexingFixture : IndexingFixture {
    core::ModelTable table = core::compiled_model_table();
    fs::path model_folder = data / "explorer" / "content-search";

    EmbeddingIndexingFixture() {
        const std::string files[] = {vorna::testing::tiny_bert_gguf(), vorna::testing::tiny_llava_projector_gguf()};
        for (std::size_t row = 0; row < 2; ++row) {
            table.rows[row].sha256 = core::sha256_hex(files[row]);
            table.rows[row].size = files[row].size();
            temp.write_file("data/explorer/content-search/" + table.rows[row].name, files[row]);
        }
        indexing = std::make_shared<ContentIndexing>(
            [this] { EXPECT_FALSE(test.dispatcher().is_main_thread()) << "the main thread waited on the index"; },
            [this](const fs::path& models_root) -> std::shared_ptr<const content::Embedder> {
                EXPECT_FALSE(test.dispatcher().is_main_thread()) << "the model files were checked on the main thread";
                return platform::create_embedder(models_root, table, {.worker_argv = {VORNA_ENGINE_WORKER_PATH}});
            });
    }
    std::string meta(const std::string& key) {
        auto value = indexing->search_index()->meta_value(key);
        return value && *value ? **value : std::string("(none)");
    }
    bool indexed_and_idle(std::int64_t files) {
        return indexing->index_progress() == content::IndexProgress{ip::Indexed{static_cast<std::uint64_t>(files)}} &&
               !indexing->tracker().pending(true) && indexing->search_index()->pending_under(docs).value().empty();
    }
};

TEST_F(EmbeddingIndexingFixture, IndexedDocumentsGetVectorsThatFindTheirNearCopiesUntilTheModelGoes) {
    // Twins that agree in the 2,000 characters a document vector reads.
    std::string shared;
    for (int i = 0; shared.size() < 2000; ++i)
        shared += (i % 3 ? "the river stone plan " : "a folder of notes ");
    const std::string twin = temp.write_file("docs/twin.txt", shared + " and then a first ending").string();
    const std::string copy = temp.write_file("docs/copy.txt", shared + " with another ending altogether").string();
    temp.write_file("docs/other.txt", "quarterly figures 42 47 19 zebra yak xylophone");
    name_folders("\"" + docs + "\"");
    spawn_content_indexing(app, indexing, data, disk());
    ASSERT_TRUE(poll_until(test, [&] { return indexing->running() && indexed_and_idle(3); }))
        << index_status_line_of(app, core::UiLanguage::English).value_or("none");
    EXPECT_EQ(meta("embedder"), "embeddinggemma-2-q8-256+media");

    content::ContentSearcher searcher(content::ContentSearcherParts{
        .index = indexing->search_index(), .fs = disk(), .embedder = indexing->search_embedder()});
    ASSERT_TRUE(searcher.embedder());
    const auto similar = content::similar_files(searcher, docs, twin, 10);
    ASSERT_TRUE(similar);
    ASSERT_FALSE(similar->empty());
    EXPECT_EQ((*similar)[0].entry.path, copy);
    EXPECT_NEAR((*similar)[0].score, 1.0f, 1e-4f);

    const auto found = content::semantic_search(searcher, docs, shared.substr(0, 600), 10, false,
                                                [](std::string_view) { return true; });
    std::vector<std::string> paths;
    for (const content::SemanticCandidate& candidate : found)
        paths.push_back(candidate.entry.path);
    EXPECT_NE(std::find(paths.begin(), paths.end(), twin), paths.end()) << ::testing::PrintToString(paths);
    EXPECT_NE(std::find(paths.begin(), paths.end(), copy), paths.end()) << ::testing::PrintToString(paths);

    // Without the model the next start records none, drops the vectors and
    // queues every file for the vector it waits for.
    fs::remove_all(model_folder);
    restart_content_indexing(app, indexing, data, disk());
    const auto queued = [&] {
        auto pending = indexing->search_index()->pending_under(docs);
        return pending ? pending->size() : 0u;
    };
    ASSERT_TRUE(poll_until(test, [&] { return indexing->running() && meta("embedder") == "none" && queued() == 3; }))
        << meta("embedder") << " " << queued();
    EXPECT_FALSE(indexing->search_embedder());
    EXPECT_TRUE(indexing->search_index()->vectors_under(docs).value().empty());
    EXPECT_TRUE(indexing->search_index()->fragments_under(docs).value().empty());
    EXPECT_TRUE(indexing->search_index()->body_text(twin).value()) << "the files are still indexed for text";
}

TEST(IndexNotice, PermissionsTurnTheNoticeOffAndNoFileLeavesItOn) {
    vorna::testing::TempFolder temp;
    const fs::path notices = temp.path() / "notices.jsonl";
    ASSERT_EQ(::setenv("VORNA_NOTIFY_LOG", notices.c_str(), 1), 0);
    const core::IndexNotice notice{"Indexing finished", "done"};
    int shown = 0;
    const platform::ShowNotification show = [&](std::string_view, std::string_view) { return ++shown, true; };

    temp.write_file("off/permissions.json", R"({"index_completion_notification": false})");
    EXPECT_FALSE(deliver_index_notice(notice, temp.path() / "off", show));
    EXPECT_FALSE(fs::exists(notices));
    EXPECT_TRUE(deliver_index_notice(notice, temp.path() / "none", show));
    EXPECT_EQ(read_text(notices), "{\"title\":\"Indexing finished\",\"body\":\"done\"}\n");
    ::unsetenv("VORNA_NOTIFY_LOG");
    EXPECT_EQ(shown, 0) << "the log stands in for the desktop";
}

std::string index_line_in(kelv::TestApp& test, kelv::WindowId window) {
    for (const kelv::AccessibilityNode& node : test.window(window).accessibility_tree().nodes) {
        if (node.element_id == "status:index") return node.label;
    }
    return "<no index line>";
}

TEST(ContentIndexingWindows, EveryWindowShowsTheOneServicesProgress) {
    vorna::testing::TempFolder temp;
    const fs::path data = temp.path() / "data";
    temp.write_file("data/explorer/index-settings.json", "{}");
    temp.write_file("docs/a.txt", "text");
    testing::ExplorerHarness h(data, {.background_threads = 2});
    kelv::App& app = h.t.app();
    auto indexing = std::make_shared<ContentIndexing>();
    spawn_content_indexing(app, indexing, data, h.services.fs);
    const auto first = h.open(temp.path().string());
    const kelv::WindowId first_window = h.last_window;
    const auto second = h.open(temp.path().string());
    const kelv::WindowId second_window = h.last_window;
    app.set_global(Views{{{first_window, first.downgrade()}, {second_window, second.downgrade()}}});
    h.t.run_until_parked();
    for (const kelv::WindowId window : {first_window, second_window})
        EXPECT_EQ(index_line_in(h.t, window), "Choose indexed folders to search document contents too");

    temp.write_file("data/explorer/index-settings.json",
                    "{\"folders\": [\"" + (temp.path() / "docs").string() + "\"]}");
    reload_content_indexing(app, indexing, data, h.services.fs);
    EXPECT_TRUE(poll_until(h.t,
                           [&] {
                               return index_line_in(h.t, first_window) == "Indexed · 1 file" &&
                                      index_line_in(h.t, second_window) == "Indexed · 1 file";
                           }))
        << index_line_in(h.t, first_window) << " / " << index_line_in(h.t, second_window);
    indexing->stop();
    h.t.advance_clock(5s);
    h.t.run_until_parked();
}

} // namespace
} // namespace vorna::ui
