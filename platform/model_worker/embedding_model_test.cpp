#include "platform/model_worker/embedding_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "test_support/temp_folder.h"
#include "testing/tiny_models.h"

namespace vorna::platform {
namespace {

// One tiny model for the whole suite: loading it is the slow part.
class TinyEmbeddingModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testing::TempFolder();
        model_path = new std::string(folder->write_file("tiny-bert.gguf", testing::tiny_bert_gguf()).string());
        model = load_embedding_model(*model_path, std::nullopt).release();
    }
    static void TearDownTestSuite() {
        delete model;
        delete model_path;
        delete folder;
    }

    // "a a a ...": one token a word, plus the two the tokenizer adds.
    static std::string prompt_of_tokens(std::size_t tokens) {
        std::string prompt;
        for (std::size_t i = 0; i + 2 < tokens; ++i) prompt += "a ";
        return prompt;
    }

    static inline testing::TempFolder* folder = nullptr;
    static inline std::string* model_path = nullptr;
    static inline EmbeddingModel* model = nullptr;
};

TEST_F(TinyEmbeddingModel, GivesOnePooledVectorOfTheModelsWidthTheSameEachTime) {
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->output_width(), 320u);
    EXPECT_EQ(model->input_width(), 320u);
    const auto first = model->run_text("the picture of a folder");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 320u);
    for (const float value : *first) ASSERT_TRUE(std::isfinite(value));
    EXPECT_EQ(model->run_text("the picture of a folder"), first);
    const auto other = model->run_text("file 42");
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *first);
}

TEST_F(TinyEmbeddingModel, TokenRowsGiveTheVectorTokenIdsGive) {
    ASSERT_NE(model, nullptr);
    const auto by_tokens = model->run_text("the file, the folder.");
    const auto by_rows = model->run_text_as_rows("the file, the folder.");
    ASSERT_TRUE(by_tokens && by_rows);
    ASSERT_EQ(by_rows->size(), by_tokens->size());
    for (std::size_t i = 0; i < by_rows->size(); ++i) EXPECT_NEAR((*by_rows)[i], (*by_tokens)[i], 1e-4f) << i;
}

TEST_F(TinyEmbeddingModel, TakesAtMostTheTokenLimit) {
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->run_text(prompt_of_tokens(embedding_token_limit)));
    EXPECT_FALSE(model->run_text(prompt_of_tokens(embedding_token_limit + 1)));
    // A failed run leaves the model usable.
    EXPECT_TRUE(model->run_text("a"));
}

TEST_F(TinyEmbeddingModel, RunsOnTheCpuWithoutAGpuAndRefusesMediaWithoutAProjector) {
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->gpu_layers(), 0);
    EXPECT_FALSE(model->projector_uses_gpu());
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_FALSE(model->run_media(content::MediaInputKind::picture, bytes));
    EXPECT_FALSE(model->run_media(content::MediaInputKind::sound, bytes));
}

TEST_F(TinyEmbeddingModel, RefusesPathsThatAreNoCString) {
    const std::string with_nul = *model_path + std::string("\0x", 2);
    EXPECT_EQ(load_embedding_model(with_nul, std::nullopt), nullptr);
    EXPECT_EQ(load_embedding_model("/tmp/\xff\xfe.gguf", std::nullopt), nullptr);
    EXPECT_EQ(load_embedding_model(*model_path, std::string_view("proj\0", 5)), nullptr);
    EXPECT_EQ(load_embedding_model(folder->write_file("junk.gguf", "GGUF and then nothing").string(), std::nullopt),
              nullptr);
}

TEST(EmbeddingThreads, AreBetweenOneAndFour) {
    const int threads = embedding_thread_count();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 4);
}

} // namespace
} // namespace vorna::platform
