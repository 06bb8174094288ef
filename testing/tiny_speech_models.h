// Tiny speech models written at test time, in the speech library's own
// (pre-GGUF) ggml format, so that the engine worker runs the real recognizer
// and voice-activity detector without any download: a recognizer of 4 + 4
// layers, 64 wide, over the full 51,864-token English vocabulary, and two
// voice-activity detectors whose last layer has zero weights and a bias of
// +10 or -10, so every frame is speech or every frame is none.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "testing/tiny_models.h"

namespace vorna::testing {

// The library's half-precision floats, rounded to nearest even.
inline std::uint16_t half_of(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00);
    if (exponent <= 0) {
        if (exponent < -10) return static_cast<std::uint16_t>(sign);
        mantissa |= 0x800000;
        const int shift = 14 - exponent;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1), middle = 1u << (shift - 1);
        if (rest > middle || (rest == middle && (half & 1))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = static_cast<std::uint32_t>(exponent) << 10 | mantissa >> 13;
    const std::uint32_t rest = mantissa & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;
    return static_cast<std::uint16_t>(sign | half);
}

// The speech library's file layout: a magic word, then the caller's header
// fields, then tensors, each a header (dimensions, name length, type, the
// dimensions fastest first, the name) and its values, without padding.
class GgmlWriter {
public:
    GgmlWriter() { i32(0x67676d6c); }
    void i32(std::int32_t value) { put(value); }
    void f32(float value) { put(value); }
    void text(std::string_view value) {
        i32(static_cast<std::int32_t>(value.size()));
        out_ += value;
    }
    void raw(std::string_view bytes) { out_ += bytes; }

    void tensor(const std::string& name, const std::vector<std::int32_t>& dims, const std::vector<float>& values,
                bool half) {
        i32(static_cast<std::int32_t>(dims.size()));
        i32(static_cast<std::int32_t>(name.size()));
        i32(half ? 1 : 0);
        for (const auto dim : dims) i32(dim);
        out_ += name;
        for (const float value : values) {
            if (half)
                put(half_of(value));
            else
                put(value);
        }
    }
    const std::string& bytes() const { return out_; }

private:
    template <typename T>
    void put(T value) {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        out_.append(raw, sizeof(T));
    }
    std::string out_;
};

inline std::size_t element_count(const std::vector<std::int32_t>& dims) {
    std::size_t count = 1;
    for (const auto dim : dims) count *= static_cast<std::size_t>(dim);
    return count;
}

inline constexpr std::int32_t tiny_speech_vocabulary = 51'864; // the English models' count
inline constexpr std::int32_t tiny_speech_words = 50'256;       // the rest are the library's special tokens

// Token i spelled as a short lower-case word with a leading space; token
// 220 is the lone space, which the recognizer looks up by its spelling.
inline std::string tiny_speech_word(std::int32_t index) {
    std::string word = " ";
    if (index == 220) return word;
    do {
        word.push_back(static_cast<char>('a' + index % 26));
        index /= 26;
    } while (index > 0);
    return word;
}

inline std::string tiny_speech_model() {
    constexpr std::int32_t width = 64, audio_context = 1500, text_context = 448, mels = 80, layers = 4, heads = 2;
    GgmlWriter out;
    for (const std::int32_t value : {tiny_speech_vocabulary, audio_context, width, heads, layers, text_context, width,
                                     heads, layers, mels, 1 /* half-precision weights */})
        out.i32(value);
    // The mel filters: 80 bands over 201 frequencies.
    out.i32(mels);
    out.i32(201);
    for (const float value : deterministic_values(static_cast<std::size_t>(mels) * 201, 9000, 0.01f))
        out.f32(std::fabs(value));
    out.i32(tiny_speech_words);
    for (std::int32_t i = 0; i < tiny_speech_words; ++i) out.text(tiny_speech_word(i));

    std::uint32_t seed = 9100;
    const auto random = [&](const std::string& name, std::vector<std::int32_t> dims, bool half) {
        out.tensor(name, dims, deterministic_values(element_count(dims), seed++, 0.08f), half);
    };
    const auto norm = [&](const std::string& name) {
        out.tensor(name + ".weight", {width}, std::vector<float>(width, 1.0f), false);
        out.tensor(name + ".bias", {width}, std::vector<float>(width, 0.0f), false);
    };
    const auto attention = [&](const std::string& name) {
        for (const char* part : {".query", ".key", ".value", ".out"}) {
            random(name + part + ".weight", {width, width}, true);
            if (std::string_view(part) != ".key") random(name + part + ".bias", {width}, false);
        }
    };
    const auto block = [&](const std::string& name, bool cross) {
        norm(name + ".mlp_ln");
        random(name + ".mlp.0.weight", {width, 4 * width}, true);
        random(name + ".mlp.0.bias", {4 * width}, false);
        random(name + ".mlp.2.weight", {4 * width, width}, true);
        random(name + ".mlp.2.bias", {width}, false);
        norm(name + ".attn_ln");
        attention(name + ".attn");
        if (cross) {
            norm(name + ".cross_attn_ln");
            attention(name + ".cross_attn");
        }
    };
    random("encoder.positional_embedding", {width, audio_context}, false);
    random("encoder.conv1.weight", {3, mels, width}, true);
    random("encoder.conv1.bias", {1, width}, false);
    random("encoder.conv2.weight", {3, width, width}, true);
    random("encoder.conv2.bias", {1, width}, false);
    norm("encoder.ln_post");
    for (int layer = 0; layer < layers; ++layer) block("encoder.blocks." + std::to_string(layer), false);
    random("decoder.positional_embedding", {width, text_context}, false);
    random("decoder.token_embedding.weight", {width, tiny_speech_vocabulary}, true);
    norm("decoder.ln");
    for (int layer = 0; layer < layers; ++layer) block("decoder.blocks." + std::to_string(layer), true);
    return out.bytes();
}

// The detector's shape as the library builds its graph: a short-time
// Fourier basis, four convolutions, an LSTM of 128 and the last convolution
// to one probability per 512-sample frame.
inline std::string tiny_voice_activity_model(bool speech) {
    GgmlWriter out;
    out.text("silero-16k");
    for (const std::int32_t value : {6, 2, 0}) out.i32(value);
    out.i32(512); // samples per frame
    out.i32(64);  // context samples
    const std::int32_t encoder[4][3] = {{129, 128, 3}, {128, 64, 3}, {64, 64, 3}, {64, 128, 3}};
    out.i32(4);
    for (const auto& layer : encoder)
        for (const std::int32_t value : layer) out.i32(value);
    for (const std::int32_t value : {128, 128, 128, 1}) out.i32(value);

    std::uint32_t seed = 9500;
    const auto random = [&](const std::string& name, std::vector<std::int32_t> dims, bool half) {
        out.tensor(name, dims, deterministic_values(element_count(dims), seed++, 0.08f), half);
    };
    random("_model.stft.forward_basis_buffer", {256, 1, 258}, true);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "_model.encoder." + std::to_string(i) + ".reparam_conv.";
        random(name + "weight", {encoder[i][2], encoder[i][0], encoder[i][1]}, true);
        random(name + "bias", {encoder[i][1]}, false);
    }
    random("_model.decoder.rnn.weight_ih", {128, 512}, false);
    random("_model.decoder.rnn.bias_ih", {512}, false);
    random("_model.decoder.rnn.weight_hh", {128, 512}, false);
    random("_model.decoder.rnn.bias_hh", {512}, false);
    // Zero weights: the probability is the sigmoid of the bias alone.
    out.tensor("_model.decoder.decoder.2.weight", {128, 1}, std::vector<float>(128, 0.0f), true);
    out.tensor("_model.decoder.decoder.2.bias", {1}, {speech ? 10.0f : -10.0f}, false);
    return out.bytes();
}

} // namespace vorna::testing
