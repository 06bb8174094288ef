// The embedding engine over real files and a real worker: the tiny BERT and
// its picture projector placed under the model table's names in a model
// folder, with a table of their own digests and sizes. The engine's clock is
// a hand-moved one, so the idle and retry times are seen to the millisecond.
#include "platform/engine_worker/embedding_engine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "platform/engine_worker/model_files.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"
#include "testing/tiny_models.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string& tiny_model() {
    static const std::string bytes = testing::tiny_bert_gguf();
    return bytes;
}
const std::string& tiny_projector() {
    static const std::string bytes = testing::tiny_llava_projector_gguf();
    return bytes;
}

float length_of(const std::vector<float>& vector) {
    float sum = 0;
    for (const float value : vector) sum += value * value;
    return std::sqrt(sum);
}

// Words the tiny model's vocabulary spells, `characters` of them in all.
std::string words(std::size_t characters, int seed = 0) {
    static const char* const list[] = {"the", "file", "folder", "picture", "note", "plan", "river", "stone"};
    std::string text;
    for (int i = 0; text.size() < characters; ++i) text += std::string(list[(i * 5 + seed) % 8]) + " ";
    text.resize(characters);
    return text;
}

class EmbeddingEngineTest : public vorna::testing::TempFolderTest {
protected:
    std::shared_ptr<std::atomic<std::int64_t>> now_ms = std::make_shared<std::atomic<std::int64_t>>(1'000'000);
    core::ModelTable table = core::compiled_model_table();
    fs::path model_path = model_folder(temp.path()) / table.text_model().name;

    EmbeddingEngineTest() {
        table.rows[0] = {table.rows[0].name, core::sha256_hex(tiny_model()), tiny_model().size()};
        table.rows[1] = {table.rows[1].name, core::sha256_hex(tiny_projector()), tiny_projector().size()};
        temp.write_file("content-search/" + table.rows[0].name, tiny_model());
    }
    void place_projector() { temp.write_file("content-search/" + table.rows[1].name, tiny_projector()); }

    EmbeddingEngineOptions options(std::chrono::milliseconds idle = 60s) {
        return {.idle_time = idle,
                .worker_argv = {VORNA_ENGINE_WORKER_PATH},
                .clock = [now = now_ms] { return EmbeddingEngineOptions::Clock::time_point(std::chrono::milliseconds(*now)); }};
    }
    std::shared_ptr<const EmbeddingEngine> engine(std::chrono::milliseconds idle = 60s) {
        return create_embedder(temp.path(), table, options(idle));
    }
    void advance(std::chrono::milliseconds by) { *now_ms += by.count(); }

    // Puts other bytes into the model without changing its size or time, so
    // that only the digest of the copy can tell.
    void damage_model(char byte = 'x') {
        struct stat before {};
        ASSERT_EQ(::stat(model_path.c_str(), &before), 0);
        {
            std::fstream file(model_path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(tiny_model().size() - 1));
            file.put(byte);
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, model_path.c_str(), times, 0), 0);
    }
    void mend_model() { damage_model(tiny_model().back()); }
};

TEST_F(EmbeddingEngineTest, TheTextOperationsCutTheirTextsAndGiveUnitVectors) {
    const auto embedder = engine();
    ASSERT_TRUE(embedder);
    EXPECT_EQ(embedder->model_id(), "embeddinggemma-2-q8-256");
    EXPECT_EQ(embedder->dimensions(), 256u);
    EXPECT_TRUE(embedder->is_ready());
    const content::SimilarityThresholds thresholds = embedder->thresholds();
    EXPECT_EQ((std::array{thresholds.text, thresholds.picture, thresholds.scene, thresholds.sound, thresholds.band}),
              (std::array{0.68f, 0.675f, 0.68f, 0.65f, 0.05f}));

    const std::string text = words(300);
    const auto document = embedder->embed_document(text);
    const auto query = embedder->embed_query(text);
    const auto classification = embedder->embed_classification(text);
    const auto empty = embedder->embed_document("");
    for (const auto* vector : {&document, &query, &classification, &empty}) {
        ASSERT_TRUE(*vector);
        EXPECT_EQ((*vector)->size(), 256u);
        EXPECT_NEAR(length_of(**vector), 1.0f, 1e-5f);
    }
    EXPECT_NE(*document, *query);
    EXPECT_NE(*document, *classification);
    EXPECT_NE(*query, *classification);
    EXPECT_NE(*document, *empty);

    // Each keeps its first characters, counted as characters: the leading
    // part holds two-byte ones. What follows the cut changes nothing; a
    // change in the last character kept does.
    using Operation = std::expected<std::vector<float>, std::string> (EmbeddingEngine::*)(std::string_view) const;
    const std::pair<Operation, std::size_t> operations[] = {{&EmbeddingEngine::embed_document, 2000},
                                                            {&EmbeddingEngine::embed_query, 600},
                                                            {&EmbeddingEngine::embed_classification, 1500}};
    for (const auto& [operation, limit] : operations) {
        SCOPED_TRACE(limit);
        const std::string kept = "\xc3\xa9t\xc3\xa9 " + words(limit - 5) + "s";
        ASSERT_EQ(first_characters(kept + "xyz", limit), kept);
        const auto first = ((*embedder).*operation)(kept + " river stone");
        const auto second = ((*embedder).*operation)(kept + "tone folder plan");
        const auto changed = ((*embedder).*operation)(kept.substr(0, kept.size() - 1) + "q river stone");
        ASSERT_TRUE(first && second && changed);
        EXPECT_EQ(*first, *second);
        EXPECT_NE(*first, *changed);
    }
}

TEST(NormalizeEmbedding, KeepsTheFirst256ValuesOfAFiniteNonZeroVector) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> good(320, 0.0f);
    good[0] = 3;
    good[255] = 4;
    good[300] = 100; // beyond the cut: not in the length
    const auto normalized = normalize_embedding(good);
    ASSERT_TRUE(normalized);
    ASSERT_EQ(normalized->size(), 256u);
    EXPECT_FLOAT_EQ((*normalized)[0], 0.6f);
    EXPECT_FLOAT_EQ((*normalized)[255], 0.8f);

    std::vector<float> with_nan(256, 1.0f), with_inf(256, 1.0f), beyond_nan(257, 1.0f);
    with_nan[7] = nan;
    with_inf[8] = inf;
    beyond_nan[256] = nan;
    EXPECT_FALSE(normalize_embedding({}));
    EXPECT_FALSE(normalize_embedding(std::vector<float>(255, 1.0f)));
    EXPECT_FALSE(normalize_embedding(std::vector<float>(256, 0.0f)));
    EXPECT_FALSE(normalize_embedding(with_nan));
    EXPECT_FALSE(normalize_embedding(with_inf));
    EXPECT_TRUE(normalize_embedding(beyond_nan)) << "a value past the cut is dropped, not checked";
}

TEST_F(EmbeddingEngineTest, MediaNeedsTheProjectorAndAnInputOfOneByteTo8MiB) {
    const auto plain = engine();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->supports_media());
    EXPECT_FALSE(plain->embed_media(content::MediaInputKind::picture, "picture bytes"));
    EXPECT_EQ(plain->stats().load_attempts, 0u) << "no worker for an engine without a projector";

    place_projector();
    const auto media = engine();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->model_id(), "embeddinggemma-2-q8-256+media");
    EXPECT_TRUE(media->supports_media());
    EXPECT_FALSE(media->embed_media(content::MediaInputKind::picture, ""));
    EXPECT_FALSE(media->embed_media(content::MediaInputKind::picture, std::string(8'388'609, 'x')));
    EXPECT_EQ(media->stats().load_attempts, 0u);
    // At the limit the model is asked (and finds no picture in the bytes).
    EXPECT_FALSE(media->embed_media(content::MediaInputKind::picture, std::string(8'388'608, 'x')));
    EXPECT_EQ(media->stats().load_attempts, 1u);
    EXPECT_TRUE(media->stats().model_loaded);
    EXPECT_TRUE(media->embed_document("the picture"));
}

TEST_F(EmbeddingEngineTest, ACopyFailingItsDigestAtTheFirstRequestDisablesTheEngine) {
    const auto embedder = engine();
    ASSERT_TRUE(embedder);
    damage_model();
    EXPECT_FALSE(embedder->embed_document("the file"));
    mend_model();
    EXPECT_FALSE(embedder->embed_document("the file"));
    EXPECT_EQ(embedder->stats().load_attempts, 1u);
    EXPECT_TRUE(embedder->stats().disabled);
    // The failed copy forgot the file's check: a new engine hashes it again.
    const std::uint64_t hashes = model_hashes_done();
    const auto again = engine();
    ASSERT_TRUE(again);
    EXPECT_EQ(model_hashes_done(), hashes + 1);
    EXPECT_TRUE(again->embed_document("the file"));
}

TEST_F(EmbeddingEngineTest, TheModelGoesAfterTheIdleTimeAndAFailedReloadWaitsOneIdleTime) {
    const auto idle = 200ms;
    const auto embedder = engine(idle);
    ASSERT_TRUE(embedder);
    const auto first = embedder->embed_document("the folder");
    ASSERT_TRUE(first);
    EXPECT_TRUE(embedder->stats().model_loaded);

    // Just short of the idle time the model stays, tick after tick.
    advance(idle - 1ms);
    const std::uint64_t ticks = embedder->stats().unloader_ticks;
    ASSERT_TRUE(vorna::testing::eventually([&] { return embedder->stats().unloader_ticks >= ticks + 3; }));
    EXPECT_TRUE(embedder->stats().model_loaded);
    advance(1ms);
    ASSERT_TRUE(vorna::testing::eventually([&] { return !embedder->stats().model_loaded; }));

    // The next request loads it again.
    EXPECT_EQ(embedder->embed_document("the folder"), first);
    EXPECT_EQ(embedder->stats().load_attempts, 2u);

    // Gone again, and the reload fails: nothing, and no try, until one idle
    // time has passed.
    advance(idle);
    ASSERT_TRUE(vorna::testing::eventually([&] { return !embedder->stats().model_loaded; }));
    damage_model();
    EXPECT_FALSE(embedder->embed_document("the folder"));
    EXPECT_EQ(embedder->stats().load_attempts, 3u);
    EXPECT_FALSE(embedder->stats().disabled);
    mend_model();
    advance(idle - 1ms);
    EXPECT_FALSE(embedder->embed_document("the folder"));
    EXPECT_EQ(embedder->stats().load_attempts, 3u);
    advance(1ms);
    EXPECT_EQ(embedder->embed_document("the folder"), first);
    EXPECT_EQ(embedder->stats().load_attempts, 4u);
}

TEST_F(EmbeddingEngineTest, NoEngineWithoutAVerifiedTextModel) {
    damage_model();
    EXPECT_FALSE(engine());
    fs::remove(model_path);
    EXPECT_FALSE(engine());
}

} // namespace
} // namespace vorna::platform
