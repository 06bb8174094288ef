#include "platform/model_worker/embedding_model.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "base/utf8.h"
#include "core/picture/picture_decoder.h"
#include "ggml-backend.h"
#include "llama-model.h"
#include "llama.h"
#include "mtmd.h"
#include "platform/engine_worker/wav_samples.h"
#include "platform/model_worker/gpu_selection.h"

namespace vorna::platform {
namespace {

// The most work (tokens times the model's parameters) one thread is given
// alone: 32 tokens of a model of 320 million parameters, about the release
// model's size, so that a query or a short phrase through it runs on one.
constexpr std::uint64_t single_thread_work = 32ull * 320'000'000;

constexpr std::uint64_t picture_allocation_limit = 536'870'912;

// One whole input in sequence 0, every entry marked for output: either token
// ids or embedding rows (the library takes one or the other per batch), each
// with a position of four components.
class InputBatch {
public:
    void clear() {
        tokens_.clear();
        rows_.clear();
        positions_.clear();
    }
    void add_token(llama_token token, llama_pos position) {
        tokens_.push_back(token);
        positions_.push_back({position, position, position, position});
    }
    void add_row(std::span<const float> row, std::array<llama_pos, 4> position) {
        rows_.insert(rows_.end(), row.begin(), row.end());
        positions_.push_back(position);
    }
    std::size_t size() const { return positions_.size(); }

    // The library's view of it; valid until the next change. Positions are
    // laid out component by component, as models with several position
    // components read them (the others read the first n).
    llama_batch view() {
        const auto n = static_cast<std::int32_t>(positions_.size());
        flat_positions_.resize(4 * positions_.size());
        for (std::size_t i = 0; i < positions_.size(); ++i)
            for (std::size_t k = 0; k < 4; ++k) flat_positions_[k * positions_.size() + i] = positions_[i][k];
        seq_counts_.assign(positions_.size(), 1);
        seq_lists_.assign(positions_.size(), &sequence_);
        outputs_.assign(positions_.size(), 1);
        llama_batch batch{};
        batch.n_tokens = n;
        batch.token = rows_.empty() ? tokens_.data() : nullptr;
        batch.embd = rows_.empty() ? nullptr : rows_.data();
        batch.pos = flat_positions_.data();
        batch.n_seq_id = seq_counts_.data();
        batch.seq_id = seq_lists_.data();
        batch.logits = outputs_.data();
        return batch;
    }

private:
    std::vector<llama_token> tokens_;
    std::vector<float> rows_;
    std::vector<std::array<llama_pos, 4>> positions_;
    std::vector<llama_pos> flat_positions_;
    std::vector<std::int32_t> seq_counts_;
    std::vector<llama_seq_id*> seq_lists_;
    std::vector<std::int8_t> outputs_;
    llama_seq_id sequence_ = 0;
};

bool usable_path(std::string_view path) {
    return base::is_valid_utf8(path) && path.find('\0') == std::string_view::npos;
}

struct ChunksDeleter {
    void operator()(mtmd_input_chunks* chunks) const { mtmd_input_chunks_free(chunks); }
};
struct BitmapDeleter {
    void operator()(mtmd_bitmap* bitmap) const { mtmd_bitmap_free(bitmap); }
};
using Bitmap = std::unique_ptr<mtmd_bitmap, BitmapDeleter>;

// Architectures whose graphs scale token rows by √width themselves but take
// embedding rows as they come, so rows standing in for tokens are scaled here.
bool scales_token_rows(const llama_model* model) {
    std::array<char, 64> architecture{};
    if (llama_model_meta_val_str(model, "general.architecture", architecture.data(), architecture.size()) < 0)
        return false;
    const std::string_view name(architecture.data());
    return name == "gemma3" || name == "gemma3n" || name == "gemma4" || name == "gemma-embedding";
}

} // namespace

struct EmbeddingModel::Parts {
    llama_model* model = nullptr;
    llama_context* context = nullptr;
    mtmd_context* projector = nullptr;
    std::unique_ptr<InputBatch> batch;
    std::uint32_t input_width = 0;
    std::uint32_t output_width = 0;
    std::int32_t gpu_layers = 0;
    bool projector_gpu = false;
    int threads = 1;
    int threads_in_use = 1;
    std::uint64_t parameters = 0;

    // Released in the order batch, projector, context, model.
    ~Parts() {
        batch.reset();
        if (projector) mtmd_free(projector);
        if (context) llama_free(context);
        if (model) llama_model_free(model);
    }

    void start_input() {
        llama_memory_clear(llama_get_memory(context), true);
        batch->clear();
    }

    void use_threads_for(std::int32_t tokens) {
        const int wanted = threads_for_input(tokens, parameters, threads);
        if (wanted == threads_in_use) return;
        llama_set_n_threads(context, wanted, wanted);
        threads_in_use = wanted;
    }

    std::optional<std::vector<float>> decode_pooled() {
        const llama_batch input = batch->view();
        use_threads_for(input.n_tokens);
        if (llama_decode(context, input) != 0) return std::nullopt;
        const float* pooled = llama_get_embeddings_seq(context, 0);
        if (!pooled) return std::nullopt;
        return std::vector<float>(pooled, pooled + output_width);
    }

    std::optional<std::vector<llama_token>> tokenize(std::string_view prompt) const {
        if (prompt.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
        const llama_vocab* vocabulary = llama_model_get_vocab(model);
        const auto length = static_cast<std::int32_t>(prompt.size());
        std::vector<llama_token> tokens(prompt.size() + 8);
        std::int32_t count = llama_tokenize(vocabulary, prompt.data(), length, tokens.data(),
                                            static_cast<std::int32_t>(tokens.size()), true, true);
        if (count < 0) {
            if (count == INT32_MIN) return std::nullopt;
            tokens.resize(static_cast<std::size_t>(-count));
            count = llama_tokenize(vocabulary, prompt.data(), length, tokens.data(),
                                   static_cast<std::int32_t>(tokens.size()), true, true);
            if (count < 0) return std::nullopt;
        }
        tokens.resize(static_cast<std::size_t>(count));
        if (tokens.empty() || tokens.size() > embedding_token_limit) return std::nullopt;
        return tokens;
    }

    // Rows of the token-embedding table, dequantized, padded to the input
    // width and scaled as the architecture scales tokens.
    std::optional<std::vector<float>> token_rows(std::span<const llama_token> tokens) const {
        const lm_ggml_tensor* table = model->tok_embd;
        if (!table || table->ne[0] <= 0 || static_cast<std::uint64_t>(table->ne[0]) > input_width) return std::nullopt;
        const auto width = static_cast<std::size_t>(table->ne[0]);
        const auto* traits = lm_ggml_get_type_traits(table->type);
        if (table->type != LM_GGML_TYPE_F32 && (!traits || !traits->to_float)) return std::nullopt;
        const float scale = scales_token_rows(model) ? std::sqrt(static_cast<float>(model->hparams.n_embd)) : 1.0f;
        const std::size_t row_bytes = lm_ggml_row_size(table->type, table->ne[0]);
        std::vector<unsigned char> raw(row_bytes);
        std::vector<float> rows(tokens.size() * input_width, 0.0f);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i] < 0 || tokens[i] >= table->ne[1]) return std::nullopt;
            lm_ggml_backend_tensor_get(table, raw.data(), static_cast<std::size_t>(tokens[i]) * table->nb[1], row_bytes);
            float* row = rows.data() + i * input_width;
            if (table->type == LM_GGML_TYPE_F32)
                std::memcpy(row, raw.data(), width * sizeof(float));
            else
                traits->to_float(raw.data(), row, table->ne[0]);
            if (scale != 1.0f) std::transform(row, row + width, row, [scale](float value) { return value * scale; });
        }
        return rows;
    }

    std::optional<Bitmap> bitmap_of(content::MediaInputKind kind, std::span<const std::uint8_t> bytes) const {
        if (kind == content::MediaInputKind::picture) {
            if (!mtmd_support_vision(projector)) return std::nullopt;
            auto picture = core::decode_picture(bytes, {.max_bytes = picture_allocation_limit});
            if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
            std::vector<unsigned char> rgb(static_cast<std::size_t>(picture->width) * picture->height * 3);
            for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i)
                std::memcpy(&rgb[3 * i], &picture->rgba[4 * i], 3);
            Bitmap bitmap(mtmd_bitmap_init(picture->width, picture->height, rgb.data()));
            if (!bitmap) return std::nullopt;
            return bitmap;
        }
        if (!mtmd_support_audio(projector) || mtmd_get_audio_sample_rate(projector) != 16'000) return std::nullopt;
        const auto samples = read_wav_samples(bytes);
        if (!samples || samples->empty()) return std::nullopt;
        std::vector<float> floats(samples->size());
        std::transform(samples->begin(), samples->end(), floats.begin(),
                       [](std::int16_t sample) { return static_cast<float>(sample) * 3.0517578125e-05f; });
        Bitmap bitmap(mtmd_bitmap_init_from_audio(floats.size(), floats.data()));
        if (!bitmap) return std::nullopt;
        return bitmap;
    }
};

EmbeddingModel::EmbeddingModel(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
EmbeddingModel::~EmbeddingModel() = default;

std::uint32_t EmbeddingModel::input_width() const { return parts_->input_width; }
std::uint32_t EmbeddingModel::output_width() const { return parts_->output_width; }
std::int32_t EmbeddingModel::gpu_layers() const { return parts_->gpu_layers; }
bool EmbeddingModel::projector_uses_gpu() const { return parts_->projector_gpu; }

std::optional<std::vector<float>> EmbeddingModel::run_text(std::string_view prompt) {
    const auto tokens = parts_->tokenize(prompt);
    if (!tokens) return std::nullopt;
    parts_->start_input();
    for (std::size_t i = 0; i < tokens->size(); ++i)
        parts_->batch->add_token((*tokens)[i], static_cast<llama_pos>(i));
    return parts_->decode_pooled();
}

std::optional<std::vector<float>> EmbeddingModel::run_text_as_rows(std::string_view prompt) {
    const auto tokens = parts_->tokenize(prompt);
    if (!tokens) return std::nullopt;
    const auto rows = parts_->token_rows(*tokens);
    if (!rows) return std::nullopt;
    parts_->start_input();
    const std::size_t width = parts_->input_width;
    for (std::size_t i = 0; i < tokens->size(); ++i) {
        const auto position = static_cast<llama_pos>(i);
        parts_->batch->add_row(std::span(*rows).subspan(i * width, width), {position, position, position, position});
    }
    return parts_->decode_pooled();
}

std::optional<std::vector<float>> EmbeddingModel::run_media(content::MediaInputKind kind,
                                                            std::span<const std::uint8_t> bytes) {
    Parts& p = *parts_;
    if (!p.projector) return std::nullopt;
    const auto bitmap = p.bitmap_of(kind, bytes);
    if (!bitmap) return std::nullopt;

    const std::unique_ptr<mtmd_input_chunks, ChunksDeleter> chunks(mtmd_input_chunks_init());
    if (!chunks) return std::nullopt;
    const char* marker = mtmd_default_marker();
    const mtmd_input_text text{marker, std::strlen(marker), true, true};
    const mtmd_bitmap* bitmaps[] = {bitmap->get()};
    if (mtmd_tokenize(p.projector, chunks.get(), &text, bitmaps, 1) != 0) return std::nullopt;

    const std::size_t chunk_count = mtmd_input_chunks_size(chunks.get());
    std::vector<const mtmd_input_chunk*> parts;
    std::size_t total_tokens = 0;
    for (std::size_t i = 0; i < chunk_count; ++i) {
        const mtmd_input_chunk* chunk = mtmd_input_chunks_get(chunks.get(), i);
        if (!chunk) return std::nullopt;
        parts.push_back(chunk);
        total_tokens += mtmd_input_chunk_get_n_tokens(chunk);
    }
    if (total_tokens == 0 || total_tokens > embedding_token_limit) return std::nullopt;

    p.start_input();
    llama_pos counter = 0;
    const bool multi_positions = mtmd_decode_use_mrope(p.projector);
    const std::size_t width = p.input_width;
    for (const mtmd_input_chunk* chunk : parts) {
        if (mtmd_input_chunk_get_type(chunk) == MTMD_INPUT_CHUNK_TYPE_TEXT) {
            std::size_t count = 0;
            const llama_token* tokens = mtmd_input_chunk_get_tokens_text(chunk, &count);
            const auto rows = p.token_rows(std::span(tokens, count));
            if (!rows) return std::nullopt;
            for (std::size_t k = 0; k < count; ++k) {
                const llama_pos position = counter + static_cast<llama_pos>(k);
                p.batch->add_row(std::span(*rows).subspan(k * width, width), {position, position, position, position});
            }
            counter += static_cast<llama_pos>(count);
            continue;
        }
        if (mtmd_encode_chunk(p.projector, chunk) != 0) return std::nullopt;
        const std::size_t count = mtmd_input_chunk_get_n_tokens(chunk);
        const llama_pos position_count = mtmd_input_chunk_get_n_pos(chunk);
        const mtmd_image_tokens* picture_tokens = mtmd_input_chunk_get_tokens_image(chunk);
        const float* output = mtmd_get_output_embd(p.projector);
        if (count == 0 || !output) return std::nullopt;
        const std::vector<float> copy(output, output + count * width);
        for (std::size_t j = 0; j < count; ++j) {
            std::array<llama_pos, 4> position;
            if (multi_positions && picture_tokens) {
                const mtmd_decoder_pos at = mtmd_image_tokens_get_decoder_pos(picture_tokens, counter, j);
                position = {static_cast<llama_pos>(at.t), static_cast<llama_pos>(at.y), static_cast<llama_pos>(at.x),
                            static_cast<llama_pos>(at.z)};
            } else {
                const llama_pos same = counter + static_cast<llama_pos>(j);
                position = {same, same, same, same};
            }
            p.batch->add_row(std::span(copy).subspan(j * width, width), position);
        }
        counter += position_count;
    }
    return p.decode_pooled();
}

int threads_for_input(std::int32_t tokens, std::uint64_t parameters, int threads) {
    const std::uint64_t work = static_cast<std::uint64_t>(std::max(tokens, 0)) * parameters;
    return work <= single_thread_work ? 1 : threads;
}

int embedding_thread_count() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 2;
    const int count = CPU_COUNT(&cpus);
    return count <= 0 ? 2 : std::min(count, 4);
}

std::unique_ptr<EmbeddingModel> load_embedding_model(std::string_view model_path,
                                                     std::optional<std::string_view> projector_path) {
    embedding_library_setup();
    const int threads = embedding_thread_count();
    if (!usable_path(model_path) || (projector_path && !usable_path(*projector_path))) return nullptr;

    const GpuSelection& gpu = gpu_selection();
    std::array<lm_ggml_backend_dev_t, 2> devices = {gpu.device, nullptr};
    llama_model_params model_parameters = llama_model_default_params();
    if (gpu.present) {
        model_parameters.devices = devices.data();
        model_parameters.n_gpu_layers = 999;
    } else {
        model_parameters.n_gpu_layers = 0;
    }
    auto parts = std::make_unique<EmbeddingModel::Parts>();
    parts->gpu_layers = model_parameters.n_gpu_layers;
    const std::string model_file(model_path);
    parts->model = llama_model_load_from_file(model_file.c_str(), model_parameters);
    if (!parts->model) return nullptr;
    const std::int32_t input_width = llama_model_n_embd_inp(parts->model);
    const std::int32_t output_width = llama_model_n_embd_out(parts->model);
    if (input_width <= 0 || output_width <= 0) return nullptr;
    parts->input_width = static_cast<std::uint32_t>(input_width);
    parts->output_width = static_cast<std::uint32_t>(output_width);

    llama_context_params context_parameters = llama_context_default_params();
    context_parameters.n_ctx = embedding_token_limit;
    context_parameters.n_batch = embedding_token_limit;
    context_parameters.n_ubatch = embedding_token_limit;
    context_parameters.n_seq_max = 1;
    context_parameters.n_threads = threads;
    context_parameters.n_threads_batch = threads;
    context_parameters.embeddings = true;
    context_parameters.no_perf = true;
    parts->context = llama_init_from_model(parts->model, context_parameters);
    if (!parts->context) return nullptr;
    parts->threads = threads;
    parts->threads_in_use = threads;
    parts->parameters = llama_model_n_params(parts->model);

    if (projector_path) {
        mtmd_context_params projector_parameters = mtmd_context_params_default();
        projector_parameters.use_gpu = gpu.present;
        projector_parameters.print_timings = false;
        projector_parameters.n_threads = threads;
        projector_parameters.warmup = false;
        parts->projector_gpu = gpu.present;
        const std::string projector_file(*projector_path);
        parts->projector = mtmd_init_from_file(projector_file.c_str(), parts->model, projector_parameters);
        if (!parts->projector) return nullptr;
    }
    parts->batch = std::make_unique<InputBatch>();
    return std::make_unique<EmbeddingModel>(std::move(parts));
}

} // namespace vorna::platform
