// The program's side of one engine worker: a vorna-engine-worker process that
// runs the model libraries, so that a library which ends its process (its
// assertions do) costs one request and never the windows. One worker per
// engine; requests go one at a time. A worker that dies gives nothing and
// counts as released; one that does not answer by the deadline, or answers
// with more or other than the request can need, is killed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/media_engines.h"
#include "platform/engine_worker/worker_protocol.h"
#include "platform/mounts/child_process.h"

namespace vorna::platform {

inline constexpr std::string_view engine_worker_name = "vorna-engine-worker";
inline constexpr std::chrono::milliseconds engine_worker_deadline = std::chrono::minutes(2);

// The worker program installed beside the running executable.
std::optional<std::filesystem::path> engine_worker_program();

struct EngineWorkerOptions {
    std::vector<std::string> argv;  // the worker program and its arguments
    std::chrono::milliseconds deadline = engine_worker_deadline; // for each request
};

class EngineWorker {
public:
    explicit EngineWorker(EngineWorkerOptions options) : options_(std::move(options)) {}

    // Starts a fresh worker (ending the one before) and loads the model in
    // it; the error says what went wrong in words.
    std::expected<LoadReply, std::string> load(std::string_view model_path,
                                               std::optional<std::string_view> projector_path);
    // The raw pooled vector, as wide as the loaded model's output; nothing
    // without a loaded model, when the model gives none, or when the worker
    // died or was killed on the way.
    std::optional<std::vector<float>> run_text(std::string_view text);
    std::optional<std::vector<float>> run_media(content::MediaInputKind kind, std::string_view bytes);

    // Starts a fresh worker with the speech model and the voice-activity
    // model loaded; false when either did not load or the worker ended.
    bool load_speech(std::string_view speech_model_path, std::string_view voice_activity_model_path);
    // The worker's answer for the sound; nothing when the worker died or was
    // killed on the way. While it waits it looks at `cancel` every 20 ms and
    // tells the worker once when it is set; the worker stays.
    std::optional<TranscriptReply> transcribe(std::span<const std::int16_t> samples,
                                              const std::atomic<bool>& cancel);
    // Starts a fresh worker and asks it whether its engines would run on a
    // graphics card; nothing when the worker could not answer. The worker
    // ends with the answer.
    std::optional<bool> probe_gpu();

    // The worker's process id; 0 without a worker.
    int worker_id() const;

    bool loaded() const { return child_.has_value(); }
    // Ends the worker; its model goes with it.
    void release();

private:
    // Refused: a frame longer than the request can need, a payload that does
    // not decode, or an answer of another kind or width.
    enum class Outcome { answered, ended, timed_out, refused };
    std::pair<Outcome, std::optional<WorkerReply>> ask(const WorkerRequest& request,
                                                       const std::atomic<bool>* cancel = nullptr);
    static void log_unanswered(Outcome outcome, std::string_view asked);
    std::expected<void, std::string> start();
    std::optional<std::vector<float>> run(const WorkerRequest& request);

    EngineWorkerOptions options_;
    std::optional<ChildProcess> child_;
    MessageReader reader_;
    std::uint32_t vector_width_ = 0; // of the loaded model
};

} // namespace vorna::platform
