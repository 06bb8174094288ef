// Tiny models written at test time, so that the model worker runs on real
// files without any download: a BERT-style text embedding model with a small
// WordPiece vocabulary and deterministic weights.
#pragma once

#include <cstdint>
#include <string>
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

// [PAD] [UNK] [CLS] [SEP] [MASK], then the letters, the letters as word
// pieces ("##a"), the digits and a few words: every lower-case ASCII word
// tokenizes, one token a letter at worst.
inline std::vector<std::string> tiny_bert_vocabulary() {
    std::vector<std::string> tokens = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]"};
    for (char c = 'a'; c <= 'z'; ++c) tokens.emplace_back(1, c);
    for (char c = 'a'; c <= 'z'; ++c) tokens.push_back(std::string("##") + c);
    for (char c = '0'; c <= '9'; ++c) tokens.emplace_back(1, c);
    for (const char* word : {"the", "file", "folder", "picture", ".", ","}) tokens.emplace_back(word);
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

} // namespace vorna::testing
