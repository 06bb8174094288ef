// Tiny models written at test time, so that the model worker runs on real
// files without any download: a BERT-style text embedding model with a small
// WordPiece vocabulary and deterministic weights, and a LLaVA-style picture
// projector, a whisper-style sound projector and one with both encoders that
// feed it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/gguf_writer.h"

namespace vorna::testing {

struct TinyBertShape {
    std::uint32_t width = 320;      // hidden size, and the pooled vector's length
    std::uint32_t layers = 2;
    std::uint32_t heads = 4;
    std::uint32_t context = 4096;   // positions the model was made for
    std::uint32_t pooling = 1;      // the libraries' mean pooling
    bool duplicate_token = false;   // a vocabulary that names one token twice
};

// [PAD] [UNK] [CLS] [SEP] [MASK], then the letters and digits as word
// starts and as word pieces, and a few words. The libraries' WordPiece
// tokenizer looks a word up with a leading "\u2581" and its further pieces
// bare, so that is how the tokens are spelled: every lower-case ASCII word
// tokenizes, one token a character at worst.
inline std::vector<std::string> tiny_bert_vocabulary() {
    const std::string word_start = "\xe2\x96\x81";
    std::vector<std::string> tokens = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]"};
    for (char c = 'a'; c <= 'z'; ++c) tokens.push_back(word_start + c);
    for (char c = 'a'; c <= 'z'; ++c) tokens.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) tokens.push_back(word_start + c);
    for (char c = '0'; c <= '9'; ++c) tokens.emplace_back(1, c);
    for (const char* word : {"the", "file", "folder", "picture", ".", ","}) tokens.push_back(word_start + word);
    return tokens;
}

// Values in [-scale, scale) from a fixed seed: the same model every run.
inline std::vector<float> deterministic_values(std::size_t count, std::uint32_t seed, float scale) {
    std::vector<float> values(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& value : values) {
        state = state * 1664525u + 1013904223u;
        value = (static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f) * scale;
    }
    return values;
}

// The WordPiece tokenizer's keys, for any architecture.
inline void add_tiny_tokenizer(GgufWriter& gguf, const std::vector<std::string>& tokens) {
    gguf.add_string("tokenizer.ggml.model", "bert");
    gguf.add_strings("tokenizer.ggml.tokens", tokens);
    std::vector<std::int32_t> types(tokens.size(), 1);
    for (int i = 0; i < 5; ++i) types[static_cast<std::size_t>(i)] = 3; // control tokens
    gguf.add_i32s("tokenizer.ggml.token_type", types);
    gguf.add_u32("tokenizer.ggml.token_type_count", 2);
    gguf.add_u32("tokenizer.ggml.padding_token_id", 0);
    gguf.add_u32("tokenizer.ggml.unknown_token_id", 1);
    gguf.add_u32("tokenizer.ggml.bos_token_id", 2);
    gguf.add_u32("tokenizer.ggml.seperator_token_id", 3);
    gguf.add_u32("tokenizer.ggml.mask_token_id", 4);
}

inline std::string tiny_bert_gguf(const TinyBertShape& shape = {}) {
    auto tokens = tiny_bert_vocabulary();
    if (shape.duplicate_token) tokens.back() = tokens[tokens.size() - 2];
    const std::uint64_t width = shape.width, vocabulary = tokens.size(), ffn = 2ull * shape.width;
    GgufWriter gguf;
    gguf.add_string("general.architecture", "bert");
    gguf.add_string("general.name", "tiny bert");
    gguf.add_u32("bert.context_length", shape.context);
    gguf.add_u32("bert.embedding_length", shape.width);
    gguf.add_u32("bert.feed_forward_length", static_cast<std::uint32_t>(ffn));
    gguf.add_u32("bert.block_count", shape.layers);
    gguf.add_u32("bert.attention.head_count", shape.heads);
    gguf.add_f32("bert.attention.layer_norm_epsilon", 1e-12f);
    gguf.add_bool("bert.attention.causal", false);
    gguf.add_u32("bert.pooling_type", shape.pooling);
    add_tiny_tokenizer(gguf, tokens);

    std::uint32_t seed = 1;
    const auto random = [&](std::vector<std::uint64_t> dims) {
        std::uint64_t count = 1;
        for (const auto dim : dims) count *= dim;
        return deterministic_values(count, seed++, 0.08f);
    };
    const std::vector<float> ones(width, 1.0f), zeros(width, 0.0f);
    gguf.add_tensor("token_embd.weight", {width, vocabulary}, random({width, vocabulary}));
    gguf.add_tensor("token_types.weight", {width, 2}, random({width, 2}));
    gguf.add_tensor("position_embd.weight", {width, shape.context}, random({width, shape.context}));
    gguf.add_tensor("token_embd_norm.weight", {width}, ones);
    gguf.add_tensor("token_embd_norm.bias", {width}, zeros);
    for (std::uint32_t layer = 0; layer < shape.layers; ++layer) {
        const std::string block = "blk." + std::to_string(layer) + ".";
        for (const char* name : {"attn_q", "attn_k", "attn_v", "attn_output"}) {
            gguf.add_tensor(block + name + ".weight", {width, width}, random({width, width}));
            gguf.add_tensor(block + name + ".bias", {width}, random({width}));
        }
        gguf.add_tensor(block + "attn_output_norm.weight", {width}, ones);
        gguf.add_tensor(block + "attn_output_norm.bias", {width}, zeros);
        gguf.add_tensor(block + "ffn_up.weight", {width, ffn}, random({width, ffn}));
        gguf.add_tensor(block + "ffn_up.bias", {ffn}, random({ffn}));
        gguf.add_tensor(block + "ffn_down.weight", {ffn, width}, random({ffn, width}));
        gguf.add_tensor(block + "ffn_down.bias", {width}, random({width}));
        gguf.add_tensor(block + "layer_output_norm.weight", {width}, ones);
        gguf.add_tensor(block + "layer_output_norm.bias", {width}, zeros);
    }
    return gguf.bytes();
}

// A Gemma-style embedding model over the same vocabulary: its graph scales
// token rows by the square root of its width, and embedding rows not.
inline std::string tiny_gemma_embedding_gguf() {
    const auto tokens = tiny_bert_vocabulary();
    const std::uint64_t width = 128, vocabulary = tokens.size(), ffn = 256, heads = 2, head = width / heads;
    GgufWriter gguf;
    gguf.add_string("general.architecture", "gemma-embedding");
    gguf.add_string("general.name", "tiny gemma embedding");
    gguf.add_u32("gemma-embedding.context_length", 4096);
    gguf.add_u32("gemma-embedding.embedding_length", static_cast<std::uint32_t>(width));
    gguf.add_u32("gemma-embedding.feed_forward_length", static_cast<std::uint32_t>(ffn));
    gguf.add_u32("gemma-embedding.block_count", 2);
    gguf.add_u32("gemma-embedding.attention.head_count", static_cast<std::uint32_t>(heads));
    gguf.add_u32("gemma-embedding.attention.head_count_kv", static_cast<std::uint32_t>(heads));
    gguf.add_u32("gemma-embedding.attention.sliding_window", 512);
    // Every second layer sees the whole input: a model of windowed layers
    // only trips an assertion of the library's.
    gguf.add_u32("gemma-embedding.attention.sliding_window_pattern", 2);
    gguf.add_f32("gemma-embedding.attention.layer_norm_rms_epsilon", 1e-6f);
    gguf.add_u32("gemma-embedding.pooling_type", 1);
    add_tiny_tokenizer(gguf, tokens);

    std::uint32_t seed = 3000;
    const auto random = [&](std::vector<std::uint64_t> dims) {
        std::uint64_t count = 1;
        for (const auto dim : dims) count *= dim;
        return deterministic_values(count, seed++, 0.08f);
    };
    const std::vector<float> ones(width, 1.0f), head_ones(head, 1.0f);
    gguf.add_tensor("token_embd.weight", {width, vocabulary}, random({width, vocabulary}));
    gguf.add_tensor("output_norm.weight", {width}, ones);
    for (int layer = 0; layer < 2; ++layer) {
        const std::string block = "blk." + std::to_string(layer) + ".";
        for (const char* name : {"attn_norm", "post_attention_norm", "ffn_norm", "post_ffw_norm"})
            gguf.add_tensor(block + name + ".weight", {width}, ones);
        for (const char* name : {"attn_q", "attn_k", "attn_v", "attn_output"})
            gguf.add_tensor(block + name + ".weight", {width, width}, random({width, width}));
        gguf.add_tensor(block + "attn_q_norm.weight", {head}, head_ones);
        gguf.add_tensor(block + "attn_k_norm.weight", {head}, head_ones);
        gguf.add_tensor(block + "ffn_gate.weight", {width, ffn}, random({width, ffn}));
        gguf.add_tensor(block + "ffn_up.weight", {width, ffn}, random({width, ffn}));
        gguf.add_tensor(block + "ffn_down.weight", {ffn, width}, random({ffn, width}));
    }
    return gguf.bytes();
}

// A vision encoder of two layers over 28 × 28 pictures in 14-pixel patches
// (four picture tokens), and the two-layer projection to the text model's
// width.
inline void add_tiny_vision_encoder(GgufWriter& gguf, std::uint32_t text_width) {
    const std::uint64_t width = 64, ffn = 128, patch = 14, patches = 4, out = text_width;
    gguf.add_bool("clip.use_gelu", true);
    gguf.add_u32("clip.vision.embedding_length", static_cast<std::uint32_t>(width));
    gguf.add_u32("clip.vision.feed_forward_length", static_cast<std::uint32_t>(ffn));
    gguf.add_u32("clip.vision.block_count", 2);
    gguf.add_u32("clip.vision.attention.head_count", 2);
    gguf.add_u32("clip.vision.projection_dim", text_width);
    gguf.add_f32("clip.vision.attention.layer_norm_epsilon", 1e-6f);
    gguf.add_u32("clip.vision.image_size", 28);
    gguf.add_u32("clip.vision.patch_size", static_cast<std::uint32_t>(patch));
    gguf.add_f32s("clip.vision.image_mean", {0.5f, 0.5f, 0.5f});
    gguf.add_f32s("clip.vision.image_std", {0.5f, 0.5f, 0.5f});

    std::uint32_t seed = 1000;
    const auto random = [&](std::vector<std::uint64_t> dims) {
        std::uint64_t count = 1;
        for (const auto dim : dims) count *= dim;
        return deterministic_values(count, seed++, 0.08f);
    };
    const std::vector<float> ones(width, 1.0f), zeros(width, 0.0f);
    gguf.add_tensor("v.patch_embd.weight", {patch, patch, 3, width}, random({patch, patch, 3, width}));
    gguf.add_tensor("v.position_embd.weight", {width, patches}, random({width, patches}));
    gguf.add_tensor("v.pre_ln.weight", {width}, ones);
    gguf.add_tensor("v.pre_ln.bias", {width}, zeros);
    for (int layer = 0; layer < 2; ++layer) {
        const std::string block = "v.blk." + std::to_string(layer) + ".";
        for (const char* name : {"attn_q", "attn_k", "attn_v", "attn_out"}) {
            gguf.add_tensor(block + name + ".weight", {width, width}, random({width, width}));
            gguf.add_tensor(block + name + ".bias", {width}, random({width}));
        }
        for (const char* name : {"ln1", "ln2"}) {
            gguf.add_tensor(block + name + ".weight", {width}, ones);
            gguf.add_tensor(block + name + ".bias", {width}, zeros);
        }
        gguf.add_tensor(block + "ffn_up.weight", {width, ffn}, random({width, ffn}));
        gguf.add_tensor(block + "ffn_up.bias", {ffn}, random({ffn}));
        gguf.add_tensor(block + "ffn_down.weight", {ffn, width}, random({ffn, width}));
        gguf.add_tensor(block + "ffn_down.bias", {width}, random({width}));
    }
    gguf.add_tensor("mm.0.weight", {width, out}, random({width, out}));
    gguf.add_tensor("mm.0.bias", {out}, random({out}));
    gguf.add_tensor("mm.2.weight", {out, out}, random({out, out}));
    gguf.add_tensor("mm.2.bias", {out}, random({out}));
}

inline std::string tiny_llava_projector_gguf(std::uint32_t text_width = 320) {
    GgufWriter gguf;
    gguf.add_string("general.architecture", "clip");
    gguf.add_string("general.name", "tiny projector");
    gguf.add_bool("clip.has_vision_encoder", true);
    gguf.add_string("clip.projector_type", "mlp");
    add_tiny_vision_encoder(gguf, text_width);
    return gguf.bytes();
}

// A whisper-style sound encoder (two convolutions over 80 mel bands, one
// layer, 1,500 positions: 30 seconds) with a projection to the text model's
// width; it hears 16 kHz sound and sees nothing.
inline void add_tiny_sound_encoder(GgufWriter& gguf, std::uint32_t text_width) {
    const std::uint64_t width = 32, ffn = 64, mel = 80, positions = 1500, out = text_width;
    gguf.add_u32("clip.audio.embedding_length", static_cast<std::uint32_t>(width));
    gguf.add_u32("clip.audio.feed_forward_length", static_cast<std::uint32_t>(ffn));
    gguf.add_u32("clip.audio.block_count", 1);
    gguf.add_u32("clip.audio.attention.head_count", 2);
    gguf.add_u32("clip.audio.projection_dim", text_width);
    gguf.add_f32("clip.audio.attention.layer_norm_epsilon", 1e-5f);
    gguf.add_u32("clip.audio.num_mel_bins", static_cast<std::uint32_t>(mel));

    std::uint32_t seed = 2000;
    const auto random = [&](std::vector<std::uint64_t> dims) {
        std::uint64_t count = 1;
        for (const auto dim : dims) count *= dim;
        return deterministic_values(count, seed++, 0.08f);
    };
    const std::vector<float> ones(width, 1.0f), zeros(width, 0.0f);
    gguf.add_tensor("a.conv1d.1.weight", {3, mel, width}, random({3, mel, width}));
    gguf.add_tensor("a.conv1d.1.bias", {1, width}, random({1, width}));
    gguf.add_tensor("a.conv1d.2.weight", {3, width, width}, random({3, width, width}));
    gguf.add_tensor("a.conv1d.2.bias", {1, width}, random({1, width}));
    gguf.add_tensor("a.position_embd.weight", {width, positions}, random({width, positions}));
    const std::string block = "a.blk.0.";
    for (const char* name : {"attn_q", "attn_k", "attn_v", "attn_out"}) {
        gguf.add_tensor(block + name + ".weight", {width, width}, random({width, width}));
        // The encoder's keys have no bias.
        if (std::string_view(name) != "attn_k") gguf.add_tensor(block + name + ".bias", {width}, random({width}));
    }
    for (const char* name : {"ln1", "ln2"}) {
        gguf.add_tensor(block + name + ".weight", {width}, ones);
        gguf.add_tensor(block + name + ".bias", {width}, zeros);
    }
    gguf.add_tensor(block + "ffn_up.weight", {width, ffn}, random({width, ffn}));
    gguf.add_tensor(block + "ffn_up.bias", {ffn}, random({ffn}));
    gguf.add_tensor(block + "ffn_down.weight", {ffn, width}, random({ffn, width}));
    gguf.add_tensor(block + "ffn_down.bias", {width}, random({width}));
    gguf.add_tensor("a.post_ln.weight", {width}, ones);
    gguf.add_tensor("a.post_ln.bias", {width}, zeros);
    gguf.add_tensor("mm.a.fc.weight", {width, out}, random({width, out}));
    gguf.add_tensor("mm.a.fc.bias", {out}, random({out}));
}

inline std::string tiny_sound_projector_gguf(std::uint32_t text_width = 320) {
    GgufWriter gguf;
    gguf.add_string("general.architecture", "clip");
    gguf.add_string("general.name", "tiny sound projector");
    gguf.add_bool("clip.has_audio_encoder", true);
    gguf.add_string("clip.projector_type", "qwen2a");
    add_tiny_sound_encoder(gguf, text_width);
    return gguf.bytes();
}

// Both encoders in one file, each naming its own projection, as a media
// projector that sees and hears does.
inline std::string tiny_media_projector_gguf(std::uint32_t text_width = 320) {
    GgufWriter gguf;
    gguf.add_string("general.architecture", "clip");
    gguf.add_string("general.name", "tiny media projector");
    gguf.add_bool("clip.has_vision_encoder", true);
    gguf.add_bool("clip.has_audio_encoder", true);
    gguf.add_string("clip.vision.projector_type", "mlp");
    gguf.add_string("clip.audio.projector_type", "qwen2a");
    add_tiny_vision_encoder(gguf, text_width);
    add_tiny_sound_encoder(gguf, text_width);
    return gguf.bytes();
}

} // namespace vorna::testing
