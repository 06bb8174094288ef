#include "platform/model_worker/embedding_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "test_support/temp_folder.h"
#include "testing/test_pictures.h"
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

TEST(GemmaEmbeddingModel, TokenRowsAreScaledAsTheGraphScalesTokens) {
    testing::TempFolder folder;
    const auto path = folder.write_file("tiny-gemma.gguf", testing::tiny_gemma_embedding_gguf());
    const auto model = load_embedding_model(path.string(), std::nullopt);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->output_width(), 128u);
    const auto by_tokens = model->run_text("the folder of the file");
    const auto by_rows = model->run_text_as_rows("the folder of the file");
    ASSERT_TRUE(by_tokens && by_rows);
    ASSERT_EQ(by_rows->size(), by_tokens->size());
    for (std::size_t i = 0; i < by_rows->size(); ++i) EXPECT_NEAR((*by_rows)[i], (*by_tokens)[i], 1e-4f) << i;
}

TEST(EmbeddingThreads, AreBetweenOneAndFour) {
    const int threads = embedding_thread_count();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 4);
}

// Little work runs on one thread, whatever its length in tokens: a tiny
// model spells a phrase a character a token.
TEST(EmbeddingThreads, GoToAnInputByItsWork) {
    constexpr std::uint64_t release_size = 308'000'000, tiny_size = 3'000'000; // tiny: the tests' model
    const struct {
        std::int32_t tokens;
        std::uint64_t parameters;
        int threads;
        int expected;
    } cases[] = {
        {20, release_size, 4, 1},     // a query
        {64, release_size, 4, 4},     // a paragraph
        {2048, release_size, 2, 2},   // a document
        {44, tiny_size, 4, 1},        // a reference phrase through the tests' model
        {2048, tiny_size, 4, 1},      // a document through it
        {0, release_size, 4, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(threads_for_input(c.tokens, c.parameters, c.threads), c.expected) << c.tokens << " " << c.parameters;
}

class TinyPictureModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testing::TempFolder();
        const auto text = folder->write_file("tiny-bert.gguf", testing::tiny_bert_gguf());
        const auto projector = folder->write_file("tiny-projector.gguf", testing::tiny_llava_projector_gguf());
        model = load_embedding_model(text.string(), projector.string()).release();
    }
    static void TearDownTestSuite() {
        delete model;
        delete folder;
    }

    static std::optional<std::vector<float>> run_picture(const std::string& file) {
        return model->run_media(content::MediaInputKind::picture,
                                {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
    }

    static inline testing::TempFolder* folder = nullptr;
    static inline EmbeddingModel* model = nullptr;
};

TEST_F(TinyPictureModel, GivesAVectorForPicturesOfAnySize) {
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->projector_uses_gpu());
    const auto gradient = [](std::uint32_t x, std::uint32_t y) {
        return core::testing::Rgba{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 3), 90, 255};
    };
    std::optional<std::vector<float>> previous;
    for (const std::uint32_t side : {1u, 28u, 300u}) {
        const auto vector = run_picture(core::testing::png_file(side, side, gradient));
        ASSERT_TRUE(vector) << side;
        EXPECT_EQ(vector->size(), 320u);
        for (const float value : *vector) ASSERT_TRUE(std::isfinite(value)) << side;
        if (previous) EXPECT_NE(*vector, *previous) << side;
        previous = vector;
    }
    const auto wide = core::testing::png_file(300, 20, gradient);
    EXPECT_EQ(run_picture(wide), run_picture(wide));
}

TEST_F(TinyPictureModel, GivesNothingForADamagedPictureOrSoundItCannotHear) {
    ASSERT_NE(model, nullptr);
    std::string damaged = core::testing::png_file(8, 8, [](std::uint32_t, std::uint32_t) {
        return core::testing::Rgba{1, 2, 3, 255};
    });
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(run_picture(damaged));
    EXPECT_FALSE(run_picture("not a picture at all"));
    // A projector without a sound encoder.
    const std::uint8_t wav[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(model->run_media(content::MediaInputKind::sound, wav));
    // The model stays usable.
    EXPECT_TRUE(model->run_text("the picture"));
}

// 16 kHz mono 16-bit PCM in a WAV file.
std::string sound_file(std::size_t samples, int channels = 1, std::uint32_t rate = 16000) {
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
        return out;
    };
    std::string data;
    for (std::size_t i = 0; i < samples * static_cast<std::size_t>(channels); ++i)
        data += le(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000.0 * std::sin(0.05 * static_cast<double>(i)))), 2);
    const std::string format = le(1, 2) + le(static_cast<std::uint32_t>(channels), 2) + le(rate, 4) +
                               le(rate * 2 * static_cast<std::uint32_t>(channels), 4) +
                               le(2 * static_cast<std::uint32_t>(channels), 2) + le(16, 2);
    const std::string chunks = "fmt " + le(16, 4) + format + "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

class TinySoundModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testing::TempFolder();
        const auto text = folder->write_file("tiny-bert.gguf", testing::tiny_bert_gguf());
        const auto projector = folder->write_file("tiny-sound.gguf", testing::tiny_sound_projector_gguf());
        model = load_embedding_model(text.string(), projector.string()).release();
    }
    static void TearDownTestSuite() {
        delete model;
        delete folder;
    }
    static std::optional<std::vector<float>> run_sound(const std::string& file) {
        return model->run_media(content::MediaInputKind::sound,
                                {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
    }

    static inline testing::TempFolder* folder = nullptr;
    static inline EmbeddingModel* model = nullptr;
};

TEST_F(TinySoundModel, HearsSixteenKilohertzMonoAndNothingElse) {
    ASSERT_NE(model, nullptr);
    const auto second = run_sound(sound_file(16000));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), 320u);
    for (const float value : *second) ASSERT_TRUE(std::isfinite(value));
    EXPECT_EQ(run_sound(sound_file(16000)), second);
    EXPECT_FALSE(run_sound(sound_file(0))) << "no samples";
    EXPECT_FALSE(run_sound(sound_file(16000, 2))) << "stereo";
    EXPECT_FALSE(run_sound(sound_file(16000, 1, 44100))) << "44.1 kHz";
    // A projector without a picture encoder.
    const auto picture = core::testing::png_file(4, 4, [](std::uint32_t, std::uint32_t) {
        return core::testing::Rgba{9, 9, 9, 255};
    });
    EXPECT_FALSE(model->run_media(content::MediaInputKind::picture,
                                  {reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()}));
}

// One projector with both encoders: pictures and sound each reach their own.
TEST(TinyMediaModel, SeesPicturesAndHearsSound) {
    testing::TempFolder folder;
    const auto text = folder.write_file("tiny-bert.gguf", testing::tiny_bert_gguf());
    const auto projector = folder.write_file("tiny-media.gguf", testing::tiny_media_projector_gguf());
    const auto model = load_embedding_model(text.string(), projector.string());
    ASSERT_TRUE(model);
    const auto picture = core::testing::png_file(40, 30, [](std::uint32_t x, std::uint32_t y) {
        return core::testing::Rgba{static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 7), 60, 255};
    });
    const auto seen = model->run_media(content::MediaInputKind::picture,
                                       {reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()});
    const std::string sound = sound_file(16000);
    const auto heard = model->run_media(content::MediaInputKind::sound,
                                        {reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size()});
    ASSERT_TRUE(seen);
    ASSERT_TRUE(heard);
    EXPECT_EQ(seen->size(), 320u);
    EXPECT_EQ(heard->size(), 320u);
    EXPECT_NE(*seen, *heard);
}

} // namespace
} // namespace vorna::platform
