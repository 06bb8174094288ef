#include "platform/engine_worker/speech_model_check.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_support/temp_folder.h"
#include "testing/tiny_speech_models.h"

namespace vorna::platform {
namespace {

// The model with one of its first 32-bit values (after the magic) replaced.
std::string with_value(std::string model, std::size_t index, std::int32_t value) {
    std::memcpy(model.data() + 4 + 4 * index, &value, sizeof value);
    return model;
}

TEST(SpeechModelCheck, RefusesHeadersTheLibraryWouldEndItsProcessOn) {
    const std::string model = testing::tiny_speech_model();
    const struct {
        std::string bytes;
        bool sound;
        const char* what;
    } cases[] = {
        {model, true, "the tiny recognizer"},
        {model.substr(0, 112), false, "cut inside its mel filters"},
        {"ggml" + model.substr(4), false, "the magic in the other byte order"},
        {with_value(model, 6, 32), false, "a text width other than the audio width"},
        {with_value(with_value(model, 2, 65), 6, 65), false, "widths that are no multiple of the heads"},
        {with_value(model, 4, 0), false, "no audio layers"},
        {with_value(model, 0, -5), false, "a negative vocabulary"},
        {with_value(model, 9, 81), false, "filters of another band count than the model's"},
    };
    for (const auto& c : cases) EXPECT_EQ(speech_model_header_sound(c.bytes, c.bytes.size()), c.sound) << c.what;

    vorna::testing::TempFolder temp;
    EXPECT_TRUE(speech_model_file_sound(temp.write_file("whole.bin", model)));
    EXPECT_FALSE(speech_model_file_sound(temp.write_file("cut.bin", model.substr(0, 112))));
    EXPECT_FALSE(speech_model_file_sound(temp / "missing.bin"));
}

} // namespace
} // namespace vorna::platform
