// The messages between the program and its engine worker, over one stream
// socket: each is a 32-bit little-endian payload length, then the payload (a
// kind byte and its fields). Both sides read what comes from the other as
// outside input: a length over the limit or a payload that does not decode
// ends the conversation.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "content/extract/media_engines.h"

namespace vorna::platform {

// The largest payload either side accepts: a media input (8 MiB at most)
// with room to spare, and a long prompt.
inline constexpr std::size_t worker_message_limit = 64u * 1024 * 1024;

enum class WorkerRequestKind : std::uint8_t {
    load = 1,
    run_text = 2,
    run_media = 3,
    transcribe = 4,
    cancel = 5,
    load_speech = 6,
    probe_gpu = 7,
};

struct LoadRequest {
    std::string model_path;
    std::optional<std::string> projector_path;
    bool operator==(const LoadRequest&) const = default;
};
struct RunTextRequest {
    std::string text;
    bool operator==(const RunTextRequest&) const = default;
};
struct RunMediaRequest {
    content::MediaInputKind kind = content::MediaInputKind::picture;
    std::string bytes;
    bool operator==(const RunMediaRequest&) const = default;
};
// The speech engine: its two models, a sound to transcribe (16 kHz mono),
// and the stop of the transcription under way, which gets no answer of its own.
struct LoadSpeechRequest {
    std::string speech_model_path;
    std::string voice_activity_model_path;
    bool operator==(const LoadSpeechRequest&) const = default;
};
struct TranscribeRequest {
    std::vector<std::int16_t> samples;
    bool operator==(const TranscribeRequest&) const = default;
};
struct CancelRequest {
    bool operator==(const CancelRequest&) const = default;
};
// Whether the worker's engines would run on a graphics card.
struct GpuProbeRequest {
    bool operator==(const GpuProbeRequest&) const = default;
};
using WorkerRequest = std::variant<LoadRequest, RunTextRequest, RunMediaRequest, LoadSpeechRequest, TranscribeRequest,
                                   CancelRequest, GpuProbeRequest>;

// The answer to a load: whether the model is in, and its two widths.
struct LoadReply {
    bool loaded = false;
    std::uint32_t input_width = 0;
    std::uint32_t output_width = 0;
    bool operator==(const LoadReply&) const = default;
};
// The answer to a run: the raw pooled vector, or nothing.
struct VectorReply {
    std::optional<std::vector<float>> vector;
    bool operator==(const VectorReply&) const = default;
};
// The answer to a transcription: the transcript (possibly empty), or nothing
// when it failed or was stopped; and whether the recognizer ran at all.
struct TranscriptReply {
    std::optional<std::string> text;
    bool recognized = false;
    bool operator==(const TranscriptReply&) const = default;
};
// The answer to the probe: the worker selected a graphics card.
struct GpuReply {
    bool present = false;
    bool operator==(const GpuReply&) const = default;
};
using WorkerReply = std::variant<LoadReply, VectorReply, TranscriptReply, GpuReply>;

// The longest reply payload that can answer `request` when the loaded
// model's vectors hold `vector_width` values: a reader refuses a longer
// frame from its length alone. Only a transcript's length is open.
std::size_t reply_limit(const WorkerRequest& request, std::uint32_t vector_width);

// Whole frames, length prefix included.
std::string encode_request(const WorkerRequest& request);
std::string encode_reply(const WorkerReply& reply);
// Of one payload; nothing when it is not exactly one well-formed message.
std::optional<WorkerRequest> decode_request(std::string_view payload);
std::optional<WorkerReply> decode_reply(std::string_view payload);

// Cuts a byte stream into payloads.
class MessageReader {
public:
    explicit MessageReader(std::size_t limit = worker_message_limit) : limit_(limit) {}

    void append(std::string_view bytes) { buffer_.append(bytes); }
    // For the frames from the next one on.
    void set_limit(std::size_t limit) { limit_ = limit; }
    // The next whole payload; nothing while it is still coming; an error
    // once a frame announces more than the limit (the stream is then dead).
    std::expected<std::optional<std::string>, std::string> next();

private:
    std::size_t limit_;
    std::string buffer_;
    std::size_t start_ = 0;
};

} // namespace vorna::platform
