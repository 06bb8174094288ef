#include "platform/model_worker/speech_model.h"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "base/utf8.h"
#include "platform/engine_worker/speech_steps.h"
#include "platform/model_worker/gpu_selection.h"
#include "whisper.h"

namespace vorna::platform {
namespace {

void discard_speech_log(wsp_ggml_log_level, const char*, void*) {}

bool usable_speech_path(std::string_view path) {
    return base::is_valid_utf8(path) && path.find('\0') == std::string_view::npos;
}

bool keep_encoding(whisper_context*, whisper_state*, void* stop) {
    return speech_keep_going(*static_cast<const std::atomic<bool>*>(stop));
}

bool abort_recognition(void* stop) { return speech_should_abort(*static_cast<const std::atomic<bool>*>(stop)); }

} // namespace

struct SpeechModel::Parts {
    whisper_context* context = nullptr;
    whisper_state* state = nullptr;
    whisper_vad_context* voice_activity = nullptr;

    ~Parts() {
        if (state) whisper_free_state(state);
        if (context) whisper_free(context);
        if (voice_activity) whisper_vad_free(voice_activity);
    }

    // The voice-activity segments and per-frame probabilities of the sound;
    // none when the detector gave no result.
    std::optional<std::pair<std::vector<SpeechSegment>, std::vector<float>>> find_speech(std::span<const float> samples) {
        whisper_vad_params parameters = whisper_vad_default_params();
        parameters.threshold = speech_threshold;
        whisper_vad_segments* found = whisper_vad_segments_from_samples(voice_activity, parameters, samples.data(),
                                                                        static_cast<int>(samples.size()));
        if (!found) return std::nullopt;
        std::vector<SpeechSegment> segments;
        for (int i = 0, n = whisper_vad_segments_n_segments(found); i < n; ++i)
            segments.push_back({whisper_vad_segments_get_segment_t0(found, i) / 100.0,
                                whisper_vad_segments_get_segment_t1(found, i) / 100.0});
        whisper_vad_free_segments(found);
        const int count = whisper_vad_n_probs(voice_activity);
        const float* probabilities = whisper_vad_probs(voice_activity);
        std::vector<float> copied;
        if (count > 0 && probabilities) copied.assign(probabilities, probabilities + count);
        return std::pair{std::move(segments), std::move(copied)};
    }
};

SpeechModel::SpeechModel(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
SpeechModel::~SpeechModel() = default;

std::optional<bool> SpeechModel::detect_speech(std::span<const float> samples) {
    if (samples.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const auto found = parts_->find_speech(samples);
    if (!found) return std::nullopt;
    return speech_gate(found->first, found->second, samples.size());
}

SpeechResult SpeechModel::transcribe(std::span<const std::int16_t> samples, const std::atomic<bool>& stop) {
    if (samples.empty()) return {std::string(), false};
    if (samples.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const std::vector<float> sound = speech_samples_as_floats(samples);
    const auto found = parts_->find_speech(sound);
    if (!found) return {};
    if (!speech_gate(found->first, found->second, sound.size())) return {std::string(), false};
    const std::vector<float> buffer = speech_buffer(found->first, sound);
    if (buffer.empty()) return {std::string(), false};
    if (buffer.size() > static_cast<std::size_t>(INT_MAX)) return {};

    whisper_full_params parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    parameters.n_threads = speech_thread_count();
    parameters.print_special = false;
    parameters.print_progress = false;
    parameters.print_realtime = false;
    parameters.print_timestamps = false;
    parameters.language = "auto";
    parameters.detect_language = false;
    parameters.suppress_nst = true;
    parameters.encoder_begin_callback = keep_encoding;
    parameters.encoder_begin_callback_user_data = const_cast<std::atomic<bool>*>(&stop);
    parameters.abort_callback = abort_recognition;
    parameters.abort_callback_user_data = const_cast<std::atomic<bool>*>(&stop);
    parameters.vad = false;
    const int status = whisper_full_with_state(parts_->context, parts_->state, parameters, buffer.data(),
                                               static_cast<int>(buffer.size()));
    if (status != 0 || stop.load(std::memory_order_acquire)) return {std::nullopt, true};

    std::vector<std::optional<std::string>> texts;
    for (int i = 0, n = whisper_full_n_segments_from_state(parts_->state); i < n; ++i) {
        const char* text = whisper_full_get_segment_text_from_state(parts_->state, i);
        texts.push_back(text ? std::optional<std::string>(text) : std::nullopt);
    }
    return {join_transcript(texts), true};
}

void speech_library_setup() {
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(discard_speech_log, nullptr); });
}

int speech_thread_count() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 4;
    const int count = CPU_COUNT(&cpus);
    return count <= 0 ? 4 : std::min(count, 8);
}

std::unique_ptr<SpeechModel> load_speech_model(std::string_view speech_model_path,
                                               std::string_view voice_activity_model_path) {
    const GpuSelection& gpu = gpu_selection();
    speech_library_setup();
    if (!usable_speech_path(speech_model_path) || !usable_speech_path(voice_activity_model_path)) return nullptr;
    auto parts = std::make_unique<SpeechModel::Parts>();

    whisper_context_params context_parameters = whisper_context_default_params();
    context_parameters.use_gpu = gpu.present;
    context_parameters.flash_attn = gpu.present;
    context_parameters.gpu_device = gpu.present ? static_cast<int>(gpu.index) : 0;
    const std::string speech_file(speech_model_path);
    parts->context = whisper_init_from_file_with_params_no_state(speech_file.c_str(), context_parameters);
    if (!parts->context) return nullptr;
    parts->state = whisper_init_state(parts->context);
    if (!parts->state) return nullptr;

    whisper_vad_context_params detector_parameters = whisper_vad_default_context_params();
    detector_parameters.n_threads = 1;
    detector_parameters.use_gpu = false;
    const std::string voice_activity_file(voice_activity_model_path);
    parts->voice_activity = whisper_vad_init_from_file_with_params(voice_activity_file.c_str(), detector_parameters);
    if (!parts->voice_activity) return nullptr;
    return std::make_unique<SpeechModel>(std::move(parts));
}

} // namespace vorna::platform
