// The speech engine: the sound of a file as text for the content index. The
// speech recognizer and its voice-activity detector run in one engine worker
// for the whole process, started on the first request from verified private
// copies of the two model files and ended by the "speech-idle" thread after
// the idle time without requests. Every transcriber uses that one worker,
// one sound at a time; any thread may ask.
#pragma once

#include <atomic>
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

#include "content/extract/media_engines.h"
#include "core/update/model_table.h"
#include "platform/engine_worker/engine_worker.h"

namespace vorna::platform {

inline constexpr std::string_view speech_model_id = "whisper-large-v3-turbo-q5_0+silero-v6.2.0-1";

struct SpeechEngineOptions {
    // Without a request for this long the worker ends; the unloader looks
    // every tick. A failed load waits the retry time before the next try.
    std::chrono::milliseconds idle_time = std::chrono::seconds(60);
    std::chrono::milliseconds tick = std::chrono::seconds(15);
    std::chrono::milliseconds retry_time = std::chrono::seconds(60);
    // The worker program and its arguments; empty: the one beside this program.
    std::vector<std::string> worker_argv;
    // A minute of sound takes the large recognizer a while on a slow CPU;
    // the deadline only catches a worker that hangs.
    std::chrono::milliseconds worker_deadline = std::chrono::minutes(10);
    // What "now" is for the idle and retry times.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

// What the engine did so far, for the tests and the benchmarks.
struct SpeechEngineStats {
    bool loaded = false;
    int worker_id = 0;
    std::uint64_t load_attempts = 0;
    std::uint64_t recognitions = 0; // transcriptions that reached the recognizer
    std::optional<std::chrono::steady_clock::time_point> last_used;
    std::optional<std::chrono::steady_clock::time_point> retry_after;
};

// The engine's one worker and what is known of it, shared by its transcribers.
class SpeechEngineState;

// The state every transcriber of this process shares.
std::shared_ptr<SpeechEngineState> process_speech_engine();
// A state of its own, for the tests and the benchmarks.
std::shared_ptr<SpeechEngineState> make_speech_engine(SpeechEngineOptions options);
SpeechEngineStats speech_engine_stats(const SpeechEngineState& engine);

class SpeechTranscriber final : public content::Transcriber {
public:
    SpeechTranscriber(std::shared_ptr<SpeechEngineState> engine, std::filesystem::path speech_model,
                      std::filesystem::path voice_activity_model, core::ModelFile speech_file,
                      core::ModelFile voice_activity_file);

    // The transcript, empty when the sound holds too little speech; nothing
    // when it failed or `cancel` was set on the way.
    std::optional<std::string> transcribe(std::span<const std::int16_t> samples,
                                          const std::atomic<bool>& cancel) const override;

private:
    std::shared_ptr<SpeechEngineState> engine_;
    std::filesystem::path speech_model_;
    std::filesystem::path voice_activity_model_;
    core::ModelFile speech_file_;
    core::ModelFile voice_activity_file_;
};

// A transcriber over the model folder of the models root, when both model
// files pass their full check; none otherwise. Hashes the files this process
// has not verified unchanged: never on the main thread. Loads nothing yet.
std::shared_ptr<const SpeechTranscriber> create_transcriber(
    const std::filesystem::path& models_root, const core::ModelTable& table,
    std::shared_ptr<SpeechEngineState> engine = process_speech_engine());

} // namespace vorna::platform
