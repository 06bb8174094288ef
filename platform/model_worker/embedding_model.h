// The embedding model as the model libraries run it: the GGUF text model with
// its optional media projector, giving one pooled vector for a prompt, a
// picture or a 16 kHz sound. Every failure is nothing to the caller; a failed
// run leaves the model loaded. Not for concurrent use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "content/extract/media_engines.h"

namespace vorna::platform {

// One input is at most this many tokens: the context and both batch sizes.
inline constexpr std::uint32_t embedding_token_limit = 4096;

class EmbeddingModel {
public:
    struct Parts;
    explicit EmbeddingModel(std::unique_ptr<Parts> parts);
    ~EmbeddingModel();
    EmbeddingModel(const EmbeddingModel&) = delete;
    EmbeddingModel& operator=(const EmbeddingModel&) = delete;

    std::optional<std::vector<float>> run_text(std::string_view prompt);
    std::optional<std::vector<float>> run_media(content::MediaInputKind kind, std::span<const std::uint8_t> bytes);
    // The prompt's tokens fed as rows of the token-embedding table, the way a
    // media input's text parts go in: the same vector as run_text.
    std::optional<std::vector<float>> run_text_as_rows(std::string_view prompt);

    // Floats of one media embedding row fed to the model, and of the pooled vector.
    std::uint32_t input_width() const;
    std::uint32_t output_width() const;
    // What the load asked of the libraries, for the no-GPU checks.
    std::int32_t gpu_layers() const;
    bool projector_uses_gpu() const;

private:
    std::unique_ptr<Parts> parts_;
};

// Nothing when a path is not valid UTF-8 or holds a NUL, or when the
// libraries make no model, context or projector of the files.
std::unique_ptr<EmbeddingModel> load_embedding_model(std::string_view model_path,
                                                     std::optional<std::string_view> projector_path);

// The threads the libraries get: the CPUs this process may use, at most 4; 2
// when that is unknown.
int embedding_thread_count();

// The threads of those an input of `tokens` through a model of `parameters`
// runs on. The threads wait for each other after every step of the model,
// and on a busy machine each such wait lasts until every thread is scheduled
// again: an input that is little work (a query, a short phrase, anything
// through a small model) took a second on four threads where one takes
// milliseconds, so it gets one; more work gets them all.
int threads_for_input(std::int32_t tokens, std::uint64_t parameters, int threads);

} // namespace vorna::platform
