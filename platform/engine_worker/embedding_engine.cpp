#include "platform/engine_worker/embedding_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "base/thread_name.h"
#include "platform/engine_worker/model_files.h"

namespace vorna::platform {

namespace fs = std::filesystem;
using Clock = EmbeddingEngineOptions::Clock;

namespace {

constexpr std::string_view log_target = "vorna_explorer::embedding";
constexpr std::string_view document_prefix = "title: none | text: ";
constexpr std::string_view query_prefix = "task: search result | query: ";
constexpr std::string_view classification_prefix = "task: classification | query: ";

std::unexpected<std::string> absent() { return std::unexpected(std::string()); }

} // namespace

struct EmbeddingEngine::State {
    fs::path model_path;
    std::optional<fs::path> projector_path;
    core::ModelFile model_file;
    std::optional<core::ModelFile> projector_file;
    EmbeddingEngineOptions options;

    std::mutex mutex;
    Clock::time_point last_used;
    std::optional<Clock::time_point> retry_after;
    // The "model": a worker with the model loaded. Ending it frees the model.
    EngineWorker worker;
    bool disabled = false;
    bool loaded_once = false;
    bool unloader_started = false;
    std::uint64_t load_attempts = 0;
    std::atomic<std::uint64_t> unloader_ticks{0};

    State(EmbeddingEngineOptions engine_options, std::vector<std::string> argv)
        : options(std::move(engine_options)),
          worker(EngineWorkerOptions{.argv = std::move(argv), .deadline = options.worker_deadline}) {}
};

namespace {

using State = EmbeddingEngine::State;

std::chrono::milliseconds unloader_tick(std::chrono::milliseconds idle_time) {
    return std::max(idle_time / 4, std::chrono::milliseconds(10));
}

void watch_idle(std::weak_ptr<State> weak, std::chrono::milliseconds tick) {
    base::set_thread_name("embedding-idle");
    for (;;) {
        std::this_thread::sleep_for(tick);
        const std::shared_ptr<State> state = weak.lock();
        if (!state) return;
        const std::lock_guard lock(state->mutex);
        state->unloader_ticks.fetch_add(1, std::memory_order_relaxed);
        if (state->worker.loaded() && state->options.clock() - state->last_used >= state->options.idle_time)
            state->worker.release();
    }
}

// Copies the files into a private folder, checking them on the way, and has
// a fresh worker load the copies. The folder goes once the worker answered:
// it keeps the files it loaded mapped.
bool load_model(State& state) {
    ++state.load_attempts;
    const auto snapshot = ModelSnapshot::create();
    if (!snapshot) {
        base::log(base::LogLevel::warn, log_target, "no folder for the model copies: " + snapshot.error());
        return false;
    }
    const auto model = snapshot->copy(state.model_path, state.model_file);
    if (!model) {
        base::log(base::LogLevel::warn, log_target, "the text model was not copied: " + model.error());
        return false;
    }
    std::optional<fs::path> projector;
    if (state.projector_path) {
        auto copied = snapshot->copy(*state.projector_path, *state.projector_file);
        if (!copied) {
            base::log(base::LogLevel::warn, log_target, "the media projector was not copied: " + copied.error());
            return false;
        }
        projector = std::move(*copied);
    }
    const std::string model_text = model->string();
    const std::string projector_text = projector ? projector->string() : std::string();
    auto loaded = state.worker.load(model_text, projector ? std::optional<std::string_view>(projector_text)
                                                          : std::nullopt);
    if (!loaded) base::log(base::LogLevel::warn, log_target, loaded.error());
    return loaded.has_value();
}

void start_unloader(const std::shared_ptr<State>& state) {
    if (state->unloader_started) return;
    state->unloader_started = true;
    try {
        std::thread(watch_idle, std::weak_ptr<State>(state), unloader_tick(state->options.idle_time)).detach();
    } catch (const std::system_error&) {
        state->unloader_started = false;
    }
}

template <class Run>
std::expected<std::vector<float>, std::string> request(const std::shared_ptr<State>& state, Run run) {
    const std::lock_guard lock(state->mutex);
    if (state->disabled) return absent();
    if (state->retry_after && state->options.clock() < *state->retry_after) return absent();
    if (!state->worker.loaded()) {
        if (!load_model(*state)) {
            // A first load that fails will fail again: the files are wrong.
            // A reload may meet a passing trouble, so it waits and tries again.
            if (state->loaded_once)
                state->retry_after = state->options.clock() + state->options.idle_time;
            else
                state->disabled = true;
            return absent();
        }
        state->loaded_once = true;
        state->retry_after.reset();
        start_unloader(state);
    }
    const std::optional<std::vector<float>> raw = run(state->worker);
    state->last_used = state->options.clock();
    if (!raw) return absent();
    auto normalized = normalize_embedding(*raw);
    if (!normalized) return absent();
    return std::move(*normalized);
}

std::expected<std::vector<float>, std::string> embed_text(const std::shared_ptr<State>& state,
                                                          std::string_view prefix, std::string_view text,
                                                          std::size_t characters) {
    std::string prompt(prefix);
    prompt += first_characters(text, characters);
    return request(state, [&](EngineWorker& worker) { return worker.run_text(prompt); });
}

} // namespace


std::optional<std::vector<float>> normalize_embedding(std::span<const float> raw) {
    if (raw.size() < embedding_dimensions) return std::nullopt;
    std::vector<float> values(raw.begin(), raw.begin() + embedding_dimensions);
    float sum = 0;
    for (const float value : values) {
        if (!std::isfinite(value)) return std::nullopt;
        sum += value * value;
    }
    const float length = std::sqrt(sum);
    if (sum == 0 || !std::isfinite(length)) return std::nullopt;
    for (float& value : values) value /= length;
    return values;
}

std::string EmbeddingEngine::model_id() const {
    return std::string(state_->projector_path ? embedding_media_model_id : embedding_model_id);
}

bool EmbeddingEngine::supports_media() const { return state_->projector_path.has_value(); }

std::expected<std::vector<float>, std::string> EmbeddingEngine::embed_document(std::string_view text) const {
    return embed_text(state_, document_prefix, text, document_prompt_characters);
}

std::expected<std::vector<float>, std::string> EmbeddingEngine::embed_query(std::string_view text) const {
    return embed_text(state_, query_prefix, text, query_prompt_characters);
}

std::expected<std::vector<float>, std::string> EmbeddingEngine::embed_classification(std::string_view text) const {
    return embed_text(state_, classification_prefix, text, classification_prompt_characters);
}

std::expected<std::vector<float>, std::string> EmbeddingEngine::embed_media(content::MediaInputKind kind,
                                                                            std::string_view bytes) const {
    // Refused before the lock: these never start a worker.
    if (bytes.empty() || bytes.size() > content::media_embed_input_limit || !state_->projector_path) return absent();
    return request(state_, [&](EngineWorker& worker) { return worker.run_media(kind, bytes); });
}

EmbeddingEngineStats EmbeddingEngine::stats() const {
    const std::lock_guard lock(state_->mutex);
    return {.model_loaded = state_->worker.loaded(),
            .disabled = state_->disabled,
            .load_attempts = state_->load_attempts,
            .unloader_ticks = state_->unloader_ticks.load(std::memory_order_relaxed)};
}

std::shared_ptr<const EmbeddingEngine> create_embedder(const fs::path& models_root, const core::ModelTable& table,
                                                       EmbeddingEngineOptions options) {
    const fs::path folder = model_folder(models_root);
    if (!model_file_verified(folder, table.text_model())) return nullptr;
    std::vector<std::string> argv = options.worker_argv;
    if (argv.empty()) {
        if (const auto program = engine_worker_program()) argv.push_back(program->string());
    }
    auto state = std::make_shared<State>(std::move(options), std::move(argv));
    state->model_path = folder / table.text_model().name;
    state->model_file = table.text_model();
    if (model_file_verified(folder, table.media_projector())) {
        state->projector_path = folder / table.media_projector().name;
        state->projector_file = table.media_projector();
    }
    state->last_used = state->options.clock();
    return std::make_shared<const EmbeddingEngine>(std::move(state));
}

} // namespace vorna::platform
