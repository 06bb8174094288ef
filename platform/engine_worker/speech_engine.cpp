#include "platform/engine_worker/speech_engine.h"

#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "base/thread_name.h"
#include "platform/engine_worker/model_files.h"
#include "platform/engine_worker/speech_model_check.h"

namespace vorna::platform {

namespace fs = std::filesystem;
using SpeechClock = std::chrono::steady_clock;

namespace {
constexpr std::string_view speech_log_target = "vorna_explorer::speech";
} // namespace

class SpeechEngineState {
public:
    explicit SpeechEngineState(SpeechEngineOptions engine_options)
        : options(std::move(engine_options)),
          worker(EngineWorkerOptions{.argv = options.worker_argv, .deadline = options.worker_deadline}) {}

    const SpeechEngineOptions options;
    // Held from before a load to the end of a transcript, and by the unloader.
    mutable std::mutex mutex;
    // "Loaded": the worker holds the recognizer's context and state and the
    // voice-activity detector. Ending it releases all three.
    EngineWorker worker;
    std::optional<SpeechClock::time_point> last_used;
    std::optional<SpeechClock::time_point> retry_after;
    bool unloader_started = false;
    std::uint64_t load_attempts = 0;
    std::uint64_t recognitions = 0;
};

namespace {

void unload_when_idle(std::weak_ptr<SpeechEngineState> weak, std::chrono::milliseconds tick) {
    base::set_thread_name("speech-idle");
    for (;;) {
        std::this_thread::sleep_for(tick);
        const std::shared_ptr<SpeechEngineState> engine = weak.lock();
        if (!engine) return;
        const std::lock_guard lock(engine->mutex);
        if (engine->worker.loaded() &&
            (!engine->last_used || engine->options.clock() - *engine->last_used >= engine->options.idle_time))
            engine->worker.release();
    }
}

void start_speech_unloader(const std::shared_ptr<SpeechEngineState>& engine) {
    if (engine->unloader_started) return;
    engine->unloader_started = true;
    try {
        std::thread(unload_when_idle, std::weak_ptr<SpeechEngineState>(engine), engine->options.tick).detach();
    } catch (const std::system_error&) {
        engine->unloader_started = false;
    }
}

} // namespace

std::shared_ptr<SpeechEngineState> make_speech_engine(SpeechEngineOptions options) {
    return std::make_shared<SpeechEngineState>(std::move(options));
}

std::shared_ptr<SpeechEngineState> process_speech_engine() {
    // Never destroyed: the unloader runs for the whole process.
    static const auto engine = [] {
        SpeechEngineOptions options;
        if (const auto program = engine_worker_program()) options.worker_argv.push_back(program->string());
        return new std::shared_ptr<SpeechEngineState>(make_speech_engine(std::move(options)));
    }();
    return *engine;
}

SpeechEngineStats speech_engine_stats(const SpeechEngineState& engine) {
    const std::lock_guard lock(engine.mutex);
    return {.loaded = engine.worker.loaded(),
            .worker_id = engine.worker.worker_id(),
            .load_attempts = engine.load_attempts,
            .recognitions = engine.recognitions,
            .last_used = engine.last_used,
            .retry_after = engine.retry_after};
}

SpeechTranscriber::SpeechTranscriber(std::shared_ptr<SpeechEngineState> engine, fs::path speech_model,
                                     fs::path voice_activity_model, core::ModelFile speech_file,
                                     core::ModelFile voice_activity_file)
    : engine_(std::move(engine)), speech_model_(std::move(speech_model)),
      voice_activity_model_(std::move(voice_activity_model)), speech_file_(std::move(speech_file)),
      voice_activity_file_(std::move(voice_activity_file)) {}

namespace {

// Verified private copies of both files, loaded by a fresh worker. The
// folder goes once the worker answered: it keeps the files it loaded open.
bool load_speech_engine(SpeechEngineState& engine, const fs::path& speech_model, const core::ModelFile& speech_file,
                        const fs::path& voice_activity_model, const core::ModelFile& voice_activity_file) {
    ++engine.load_attempts;
    const auto snapshot = ModelSnapshot::create();
    if (!snapshot) {
        base::log(base::LogLevel::warn, speech_log_target, "no folder for the model copies: " + snapshot.error());
        return false;
    }
    const auto speech = snapshot->copy(speech_model, speech_file);
    if (!speech) {
        base::log(base::LogLevel::warn, speech_log_target, "the speech model was not copied: " + speech.error());
        return false;
    }
    const auto voice_activity = snapshot->copy(voice_activity_model, voice_activity_file);
    if (!voice_activity) {
        base::log(base::LogLevel::warn, speech_log_target,
                  "the voice-activity model was not copied: " + voice_activity.error());
        return false;
    }
    const bool loaded = engine.worker.load_speech(speech->string(), voice_activity->string());
    if (!loaded) base::log(base::LogLevel::warn, speech_log_target, "the speech models could not be loaded");
    return loaded;
}

} // namespace

std::optional<std::string> SpeechTranscriber::transcribe(std::span<const std::int16_t> samples,
                                                         const std::atomic<bool>& cancel) const {
    if (samples.empty()) return std::string();
    const std::lock_guard lock(engine_->mutex);
    SpeechEngineState& engine = *engine_;
    if (!engine.worker.loaded()) {
        if (engine.retry_after && engine.options.clock() < *engine.retry_after) return std::nullopt;
        if (!load_speech_engine(engine, speech_model_, speech_file_, voice_activity_model_, voice_activity_file_)) {
            engine.retry_after = engine.options.clock() + engine.options.retry_time;
            return std::nullopt;
        }
        engine.retry_after.reset();
        engine.last_used = engine.options.clock();
        start_speech_unloader(engine_);
    }
    const std::optional<TranscriptReply> reply = engine.worker.transcribe(samples, cancel);
    if (!reply) return std::nullopt;
    if (reply->recognized) ++engine.recognitions;
    // A stop that came while the worker was finishing still counts.
    if (!reply->text || cancel.load(std::memory_order_acquire)) return std::nullopt;
    engine.last_used = engine.options.clock();
    return reply->text;
}

std::shared_ptr<const SpeechTranscriber> create_transcriber(const fs::path& models_root, const core::ModelTable& table,
                                                            std::shared_ptr<SpeechEngineState> engine) {
    const fs::path folder = model_folder(models_root);
    const core::ModelFile& speech = table.rows[2];
    const core::ModelFile& voice_activity = table.rows[3];
    if (!model_file_verified(folder, speech) || !model_file_verified(folder, voice_activity)) return nullptr;
    if (!speech_model_file_sound(folder / speech.name)) {
        // A worker started on it would end at once, and again at every
        // retry: the file is refused here and said to be damaged once.
        static std::mutex reported_mutex;
        static std::set<std::string> reported;
        const std::lock_guard lock(reported_mutex);
        if (reported.insert(speech.sha256).second)
            base::log(base::LogLevel::warn, speech_log_target,
                      "the speech model is damaged and is not used: " + (folder / speech.name).string());
        return nullptr;
    }
    return std::make_shared<const SpeechTranscriber>(std::move(engine), folder / speech.name,
                                                     folder / voice_activity.name, speech, voice_activity);
}

} // namespace vorna::platform
