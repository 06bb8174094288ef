// The embedding engine: the text model (and its media projector when it is
// in place) turned into 256 numbers of length 1 per text, picture or sound.
// The model runs in an engine worker started on the first request from
// verified private copies, and the worker ends after the idle time without
// requests. One request at a time per engine; any thread may ask.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "content/extract/media_engines.h"
#include "core/update/model_table.h"
#include "platform/engine_worker/engine_worker.h"

namespace vorna::platform {

inline constexpr std::size_t embedding_dimensions = 256;
inline constexpr std::string_view embedding_model_id = "embeddinggemma-2-q8-256";
inline constexpr std::string_view embedding_media_model_id = "embeddinggemma-2-q8-256+media";
inline constexpr std::size_t document_prompt_characters = 2000;
inline constexpr std::size_t query_prompt_characters = 600;
inline constexpr std::size_t classification_prompt_characters = 1500;

struct EmbeddingEngineOptions {
    using Clock = std::chrono::steady_clock;
    // Without a request for this long the worker ends; a reload that fails
    // waits as long before the next try. The unloader looks a quarter as often.
    std::chrono::milliseconds idle_time = std::chrono::seconds(60);
    // The worker program and its arguments; empty: the one beside this program.
    std::vector<std::string> worker_argv;
    std::chrono::milliseconds worker_deadline = engine_worker_deadline;
    // What "now" is for the idle and retry times.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };
};

// What the engine did so far, for the tests and the benchmarks.
struct EmbeddingEngineStats {
    bool model_loaded = false;
    bool disabled = false;
    std::uint64_t load_attempts = 0;
    std::uint64_t unloader_ticks = 0;
};

class EmbeddingEngine final : public content::Embedder {
public:
    struct State;
    explicit EmbeddingEngine(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::string model_id() const override;
    std::size_t dimensions() const override { return embedding_dimensions; }
    bool is_ready() const override { return true; }
    content::SimilarityThresholds thresholds() const override { return {}; }
    bool supports_media() const override;
    std::expected<std::vector<float>, std::string> embed_document(std::string_view text) const override;
    std::expected<std::vector<float>, std::string> embed_query(std::string_view text) const override;
    std::expected<std::vector<float>, std::string> embed_classification(std::string_view text) const override;
    std::expected<std::vector<float>, std::string> embed_media(content::MediaInputKind kind,
                                                               std::string_view bytes) const override;

    EmbeddingEngineStats stats() const;

private:
    std::shared_ptr<State> state_;
};

// The engine over the model folder of the models root, or none when the text
// model fails its full check. Hashes the files that this process has not
// verified unchanged: never on the main thread. Loads nothing yet.
std::shared_ptr<const EmbeddingEngine> create_embedder(const std::filesystem::path& models_root,
                                                       const core::ModelTable& table,
                                                       EmbeddingEngineOptions options = {});

// The first 256 values divided by their length; none for fewer values, a
// value that is not finite, or a length of zero.
std::optional<std::vector<float>> normalize_embedding(std::span<const float> raw);

// The text up to its first `characters` Unicode scalar values.
using base::first_characters;

} // namespace vorna::platform
