// The speech engine as the worker runs it: the speech recognizer's context
// and decoding state and the voice-activity detector, loaded together from
// the two model files. A transcription finds the spoken stretches first,
// gives an empty text without recognizing when there is too little speech,
// and recognizes only those stretches. Not for concurrent use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorna::platform {

struct SpeechResult {
    std::optional<std::string> text; // none: failed, or stopped
    bool recognized = false;         // the recognizer ran
};

class SpeechModel {
public:
    struct Parts;
    explicit SpeechModel(std::unique_ptr<Parts> parts);
    ~SpeechModel();
    SpeechModel(const SpeechModel&) = delete;
    SpeechModel& operator=(const SpeechModel&) = delete;

    // `stop` may be set from another thread while this runs.
    SpeechResult transcribe(std::span<const std::int16_t> samples, const std::atomic<bool>& stop);
    // Voice activity alone, as a transcription runs it: whether it gave a
    // result and the speech gate let the sound through.
    std::optional<bool> detect_speech(std::span<const float> samples);

private:
    std::unique_ptr<Parts> parts_;
};

// Nothing when a path is not valid UTF-8 or holds a NUL, or when the library
// makes no context, state or detector of the files.
std::unique_ptr<SpeechModel> load_speech_model(std::string_view speech_model_path,
                                               std::string_view voice_activity_model_path);

// Silences the speech library's log, once per process.
void speech_library_setup();

// The recognizer's threads: the CPUs this process may use, at most 8; 4 when
// that is unknown.
int speech_thread_count();

} // namespace vorna::platform
