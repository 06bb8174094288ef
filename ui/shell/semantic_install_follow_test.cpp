// The install started from the main thread and followed there: the content
// service, running without a model, starts again once the install placed
// the tiny text model and its projector (served by a loopback HTTPS
// server), and then indexes with them.
#include "ui/shell/semantic_install_follow.h"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "kelv/testing/test_app.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/engine_worker/embedding_engine.h"
#include "test_support/loopback_https_server.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "testing/tiny_models.h"
#include "ui/shell/about_window.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::shared_ptr<const core::LocalFileSystem> real_disk() {
    static const platform::LinuxCoreOs os;
    return std::make_shared<core::DiskFileSystem>(os);
}

TEST(SemanticInstallFollow, AnInstallThatPlacedTheModelRestartsTheIndexWhichThenUsesIt) {
    vorna::testing::TempFolder temp;
    vorna::testing::LoopbackHttpsServer server;
    vorna::testing::ScopedEnv env;
    env.set("CURL_CA_BUNDLE", server.ca_bundle().string());
    kelv::TestApp test{{.background_threads = 2}};
    kelv::App& app = test.app();
    app.set_global(AboutHost{.about = std::nullopt, .language = core::UiLanguage::English});

    const fs::path data = temp.path() / "data";
    temp.write_file("docs/note.txt", "the river stone plan");
    temp.write_file("data/explorer/index-settings.json", "{\"folders\": [\"" + (temp.path() / "docs").string() + "\"]}");
    core::ModelTable table = core::compiled_model_table();
    platform::SemanticInstallRun run;
    const std::string files[] = {vorna::testing::tiny_bert_gguf(), vorna::testing::tiny_llava_projector_gguf()};
    for (std::size_t row = 0; row < 2; ++row) {
        table.rows[row].sha256 = core::sha256_hex(files[row]);
        table.rows[row].size = files[row].size();
        server.serve("/models/" + table.rows[row].name, files[row]);
        run.models.push_back({table.rows[row], {server.url("/models/")}});
    }
    auto indexing = std::make_shared<ContentIndexing>(
        [] {}, [&table](const fs::path& models_root) -> std::shared_ptr<const content::Embedder> {
            return platform::create_embedder(models_root, table, {.worker_argv = {VORNA_ENGINE_WORKER_PATH}});
        });
    const auto embedder_is = [&](std::string_view id) {
        if (!indexing->running() || !indexing->search_index()) return false;
        auto value = indexing->search_index()->meta_value("embedder");
        return value && *value && **value == id;
    };
    // The virtual clock moves on while the real threads work.
    const auto advance_until = [&](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            test.advance_clock(120ms);
            test.run_until_parked();
            std::this_thread::sleep_for(5ms);
        }
        return true;
    };

    spawn_content_indexing(app, indexing, data, real_disk());
    ASSERT_TRUE(advance_until([&] { return embedder_is("none"); }));

    EXPECT_FALSE(start_semantic_install_and_follow(app, std::nullopt, real_disk(), run));
    ASSERT_TRUE(start_semantic_install_and_follow(app, data, real_disk(), run));
    EXPECT_FALSE(start_semantic_install_and_follow(app, data, real_disk(), run));
    ASSERT_TRUE(advance_until([&] { return embedder_is(platform::embedding_media_model_id); }))
        << "install state " << platform::semantic_install_status().state.value_or(platform::SemanticInstallState{}).value.index();
    EXPECT_EQ(server.requests(), 2);

    indexing->stop();
    test.advance_clock(5s);
    test.run_until_parked();
}

} // namespace
} // namespace vorna::ui
