// The semantic model install as the program runs it: an empty data folder
// with the start-up folder guard, the development override naming a loopback
// HTTPS server that serves the tiny test models, the install thread and the
// real curl; then the embedding engine on what was installed. Its own process:
// the override is read once per process.
#include <sys/stat.h>

#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "platform/app_env/private_folders.h"
#include "platform/engine_worker/embedding_engine.h"
#include "platform/engine_worker/model_files.h"
#include "platform/media/component_sources.h"
#include "platform/model_install/semantic_install.h"
#include "test_support/loopback_https_server.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "testing/tiny_models.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

std::string stand_in_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

TEST(SemanticInstallEndToEnd, AnEmptyDataFolderIsFilledFromTheServerAndTheTextModelEmbeds) {
    testing::TempFolder temp;
    testing::LoopbackHttpsServer server;
    testing::ScopedEnv env;
    // The speech rows are not loaded here: bytes of their own stand in.
    const std::pair<std::string_view, std::string> models[] = {
        {core::text_model_name, testing::tiny_bert_gguf()},
        {core::media_projector_name, testing::tiny_llava_projector_gguf()},
        {core::speech_model_name, stand_in_bytes(40 * 1024, 1)},
        {core::voice_activity_model_name, stand_in_bytes(20 * 1024, 2)},
    };
    std::string rows;
    for (const auto& [name, bytes] : models) {
        server.serve("/models/" + std::string(name), bytes);
        rows += std::string(rows.empty() ? "" : ", ") + R"({"name": ")" + std::string(name) + R"(", "sha256": ")" +
                core::sha256_hex(bytes) + R"(", "size": )" + std::to_string(bytes.size()) + "}";
    }
    const fs::path components = temp.write_file(
        "components.json", R"({"models": [)" + rows + R"(], "models_base": ")" + server.url("/models/") + "\"}");
    const fs::path data = temp.make_folder("data");
    env.set("CURL_CA_BUNDLE", server.ca_bundle().string())
        .set("VORNA_DATA_DIR", data.string())
        .set("VORNA_DEV_COMPONENTS", components.string());
    install_data_folder_guard();
    const fs::path root = data / "explorer";

    ASSERT_TRUE(start_semantic_install(root));
    ASSERT_TRUE(testing::eventually([] { return !semantic_install_status().running(); }));
    const SemanticInstallStatus status = semantic_install_status();
    EXPECT_EQ(status.state, SemanticInstallState{SemanticInstallState::Finished{}});
    EXPECT_EQ(status.finished_installs, 1u);
    EXPECT_EQ(server.requests(), 4);
    for (const core::ModelFile& row : active_model_table().rows)
        EXPECT_TRUE(model_file_verified(model_folder(root), row)) << row.name;
    struct stat folder{};
    ASSERT_EQ(::stat(model_folder(root).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);

    const auto engine = create_embedder(root, active_model_table(), {.worker_argv = {VORNA_ENGINE_WORKER_PATH}});
    ASSERT_TRUE(engine);
    const auto vector = engine->embed_document("hello world");
    ASSERT_TRUE(vector) << vector.error();
    EXPECT_EQ(vector->size(), 256u);
}

} // namespace
} // namespace vorna::platform
