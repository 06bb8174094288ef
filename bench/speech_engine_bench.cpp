// The speech engine on the tiny test models, written by the vorna-tiny-model
// tool. Ten minutes of silence through `transcribe` (lock, worker, voice
// activity, gate) beside the voice-activity pass alone, called in this
// process on the worker's own speech model: silence must cost no
// recognition. Ten seconds of "speech" (the detector that hears speech in
// every frame) through `transcribe` beside `whisper_full` called directly on
// the same sound with the same parameters. Aims: within 1.05x and 1.1x. The
// speech is ten seconds, not sixty: the tiny recognizer's random timestamps
// move it through a minute in many short windows, minutes per run.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/digest/sha256.h"
#include "platform/engine_worker/model_files.h"
#include "platform/engine_worker/speech_engine.h"
#include "platform/engine_worker/speech_steps.h"
#include "platform/model_worker/speech_model.h"
#include "platform/mounts/child_process.h"
#include "whisper.h"

namespace bench_speech_engine {

using namespace vorna;
namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A models root with the tiny recognizer and one of the two detectors; removed
// when the program ends.
struct SpeechFolder {
    fs::path root;
    core::ModelTable table = core::compiled_model_table();
    bool ready = false;

    explicit SpeechFolder(const char* detector) {
        std::string name = (fs::temp_directory_path() / "vorna-bench-XXXXXX").string();
        if (!::mkdtemp(name.data())) return;
        root = name;
        fs::create_directories(platform::model_folder(root));
        ready = write(2, "speech") && write(3, detector);
    }
    ~SpeechFolder() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    bool write(std::size_t row, const char* kind) {
        const fs::path file = path(row);
        const auto written =
            platform::run_captured({.argv = {VORNA_TINY_MODEL_TOOL, kind, file.string()}},
                                   std::chrono::steady_clock::now() + std::chrono::minutes(2));
        if (!written || written->status != 0) return false;
        const std::string bytes = read_all(file);
        table.rows[row].sha256 = core::sha256_hex(bytes);
        table.rows[row].size = bytes.size();
        return true;
    }
    fs::path path(std::size_t row) const { return platform::model_folder(root) / table.rows[row].name; }
    std::shared_ptr<const platform::SpeechTranscriber> transcriber() const {
        if (!ready) return nullptr;
        return platform::create_transcriber(
            root, table, platform::make_speech_engine({.worker_argv = {VORNA_ENGINE_WORKER_PATH}}));
    }
};

SpeechFolder& silent_folder() {
    static SpeechFolder folder("silence-detector");
    return folder;
}
SpeechFolder& speaking_folder() {
    static SpeechFolder folder("speech-detector");
    return folder;
}

std::vector<std::int16_t> tone(int seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds) * 16'000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8'000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16'000));
    return samples;
}

const std::atomic<bool> go_on{false};

void BM_TenMinutesOfSilenceThroughTranscribe(benchmark::State& state) {
    const auto speech = silent_folder().transcriber();
    const std::vector<std::int16_t> silence(600 * 16'000, 0);
    if (!speech || speech->transcribe(silence, go_on) != "") return state.SkipWithError("the engine did not load");
    for (auto _ : state) benchmark::DoNotOptimize(speech->transcribe(silence, go_on));
}
BENCHMARK(BM_TenMinutesOfSilenceThroughTranscribe)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TenMinutesOfVoiceActivityAlone(benchmark::State& state) {
    const SpeechFolder& folder = silent_folder();
    const auto model = folder.ready ? platform::load_speech_model(folder.path(2).string(), folder.path(3).string())
                                    : nullptr;
    if (!model) return state.SkipWithError("the models did not load");
    const std::vector<float> silence(600 * 16'000, 0.0f);
    for (auto _ : state) benchmark::DoNotOptimize(model->detect_speech(silence));
}
BENCHMARK(BM_TenMinutesOfVoiceActivityAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int speech_seconds = 10;

void BM_TenSecondsOfSpeechThroughTranscribe(benchmark::State& state) {
    const auto speech = speaking_folder().transcriber();
    const std::vector<std::int16_t> sound = tone(speech_seconds);
    if (!speech || !speech->transcribe(sound, go_on)) return state.SkipWithError("the engine did not load");
    for (auto _ : state) benchmark::DoNotOptimize(speech->transcribe(sound, go_on));
}
BENCHMARK(BM_TenSecondsOfSpeechThroughTranscribe)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TenSecondsOfWhisperFullDirectly(benchmark::State& state) {
    const SpeechFolder& folder = speaking_folder();
    platform::speech_library_setup();
    // As the engine loads it on a machine without a selected GPU.
    whisper_context_params context_parameters = whisper_context_default_params();
    context_parameters.use_gpu = false;
    context_parameters.flash_attn = false;
    whisper_context* context =
        folder.ready ? whisper_init_from_file_with_params(folder.path(2).string().c_str(), context_parameters)
                     : nullptr;
    if (!context) return state.SkipWithError("the model did not load");
    const std::vector<float> sound = platform::speech_samples_as_floats(tone(speech_seconds));
    whisper_full_params parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    parameters.n_threads = platform::speech_thread_count();
    parameters.print_special = parameters.print_progress = parameters.print_realtime = false;
    parameters.print_timestamps = false;
    parameters.language = "auto";
    parameters.suppress_nst = true;
    for (auto _ : state) benchmark::DoNotOptimize(whisper_full(context, parameters, sound.data(), static_cast<int>(sound.size())));
    whisper_free(context);
}
BENCHMARK(BM_TenSecondsOfWhisperFullDirectly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace bench_speech_engine
