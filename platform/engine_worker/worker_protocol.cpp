#include "platform/engine_worker/worker_protocol.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vorna::platform {
namespace {

enum class ReplyKind : std::uint8_t { loaded = 1, vector = 2, transcript = 3, gpu = 4 };

class Writer {
public:
    explicit Writer(std::uint8_t kind) : out_(4, '\0') { u8(kind); }
    void u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) u8(static_cast<std::uint8_t>(value >> shift));
    }
    void text(std::string_view value) {
        u32(static_cast<std::uint32_t>(value.size()));
        out_.append(value);
    }
    void samples(const std::vector<std::int16_t>& values) {
        u32(static_cast<std::uint32_t>(values.size()));
        const std::size_t at = out_.size();
        out_.resize(at + 2 * values.size());
        // A minute of sound is two megabytes: copied whole where the layout allows.
        if constexpr (std::endian::native == std::endian::little) {
            if (!values.empty()) std::memcpy(out_.data() + at, values.data(), 2 * values.size());
            return;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto bits = static_cast<std::uint16_t>(values[i]);
            out_[at + 2 * i] = static_cast<char>(bits & 0xFF);
            out_[at + 2 * i + 1] = static_cast<char>(bits >> 8);
        }
    }
    void f32(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    std::string frame() && {
        const auto length = static_cast<std::uint32_t>(out_.size() - 4);
        for (int i = 0; i < 4; ++i) out_[static_cast<std::size_t>(i)] = static_cast<char>(length >> (8 * i));
        return std::move(out_);
    }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::uint8_t> u8() {
        if (bytes_.empty()) return std::nullopt;
        const auto value = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return value;
    }
    std::optional<std::uint32_t> u32() {
        if (bytes_.size() < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(i)]);
        bytes_.remove_prefix(4);
        return value;
    }
    std::optional<bool> flag() {
        const auto value = u8();
        if (!value || *value > 1) return std::nullopt;
        return *value == 1;
    }
    std::optional<std::string> text() {
        const auto size = u32();
        if (!size || *size > bytes_.size()) return std::nullopt;
        std::string value(bytes_.substr(0, *size));
        bytes_.remove_prefix(*size);
        return value;
    }
    std::optional<std::vector<std::int16_t>> samples() {
        const auto count = u32();
        if (!count || *count != bytes_.size() / 2 || bytes_.size() % 2 != 0) return std::nullopt;
        std::vector<std::int16_t> values(*count);
        if constexpr (std::endian::native == std::endian::little) {
            if (!values.empty()) std::memcpy(values.data(), bytes_.data(), 2 * values.size());
            bytes_.remove_prefix(2 * values.size());
            return values;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto low = static_cast<std::uint8_t>(bytes_[2 * i]);
            const auto high = static_cast<std::uint8_t>(bytes_[2 * i + 1]);
            values[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
        }
        bytes_.remove_prefix(2 * values.size());
        return values;
    }
    std::optional<std::vector<float>> floats() {
        const auto count = u32();
        if (!count || *count > bytes_.size() / 4) return std::nullopt;
        std::vector<float> values(*count);
        for (auto& value : values) {
            const std::uint32_t bits = *u32();
            std::memcpy(&value, &bits, sizeof value);
        }
        return values;
    }
    bool done() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

template <typename T>
std::optional<T> whole(Reader& reader, std::optional<T> value) {
    if (!value || !reader.done()) return std::nullopt;
    return value;
}

} // namespace

std::size_t reply_limit(const WorkerRequest& request, std::uint32_t vector_width) {
    // A kind byte, then: the flag and two widths; the flag; the flag, the
    // count and the values.
    if (std::holds_alternative<LoadRequest>(request) || std::holds_alternative<LoadSpeechRequest>(request)) return 10;
    if (std::holds_alternative<GpuProbeRequest>(request)) return 2;
    if (std::holds_alternative<RunTextRequest>(request) || std::holds_alternative<RunMediaRequest>(request))
        return std::min(worker_message_limit, 6 + 4 * std::size_t{vector_width});
    // A transcription, and the stop of one, which its transcript answers.
    return worker_message_limit;
}

std::string encode_request(const WorkerRequest& request) {
    if (const auto* load = std::get_if<LoadRequest>(&request)) {
        Writer out(static_cast<std::uint8_t>(WorkerRequestKind::load));
        out.text(load->model_path);
        out.u8(load->projector_path ? 1 : 0);
        if (load->projector_path) out.text(*load->projector_path);
        return std::move(out).frame();
    }
    if (const auto* run = std::get_if<RunTextRequest>(&request)) {
        Writer out(static_cast<std::uint8_t>(WorkerRequestKind::run_text));
        out.text(run->text);
        return std::move(out).frame();
    }
    if (const auto* load = std::get_if<LoadSpeechRequest>(&request)) {
        Writer out(static_cast<std::uint8_t>(WorkerRequestKind::load_speech));
        out.text(load->speech_model_path);
        out.text(load->voice_activity_model_path);
        return std::move(out).frame();
    }
    if (const auto* transcribe = std::get_if<TranscribeRequest>(&request)) {
        Writer out(static_cast<std::uint8_t>(WorkerRequestKind::transcribe));
        out.samples(transcribe->samples);
        return std::move(out).frame();
    }
    if (std::holds_alternative<CancelRequest>(request))
        return Writer(static_cast<std::uint8_t>(WorkerRequestKind::cancel)).frame();
    if (std::holds_alternative<GpuProbeRequest>(request))
        return Writer(static_cast<std::uint8_t>(WorkerRequestKind::probe_gpu)).frame();
    const auto& media = std::get<RunMediaRequest>(request);
    Writer out(static_cast<std::uint8_t>(WorkerRequestKind::run_media));
    out.u8(static_cast<std::uint8_t>(media.kind));
    out.text(media.bytes);
    return std::move(out).frame();
}

std::string encode_reply(const WorkerReply& reply) {
    if (const auto* load = std::get_if<LoadReply>(&reply)) {
        Writer out(static_cast<std::uint8_t>(ReplyKind::loaded));
        out.u8(load->loaded ? 1 : 0);
        out.u32(load->input_width);
        out.u32(load->output_width);
        return std::move(out).frame();
    }
    if (const auto* transcript = std::get_if<TranscriptReply>(&reply)) {
        Writer out(static_cast<std::uint8_t>(ReplyKind::transcript));
        out.u8(transcript->recognized ? 1 : 0);
        out.u8(transcript->text ? 1 : 0);
        if (transcript->text) out.text(*transcript->text);
        return std::move(out).frame();
    }
    if (const auto* gpu = std::get_if<GpuReply>(&reply)) {
        Writer out(static_cast<std::uint8_t>(ReplyKind::gpu));
        out.u8(gpu->present ? 1 : 0);
        return std::move(out).frame();
    }
    const auto& vector = std::get<VectorReply>(reply);
    Writer out(static_cast<std::uint8_t>(ReplyKind::vector));
    out.u8(vector.vector ? 1 : 0);
    if (vector.vector) {
        out.u32(static_cast<std::uint32_t>(vector.vector->size()));
        for (const float value : *vector.vector) out.f32(value);
    }
    return std::move(out).frame();
}

std::optional<WorkerRequest> decode_request(std::string_view payload) {
    Reader in(payload);
    const auto kind = in.u8();
    if (!kind) return std::nullopt;
    switch (static_cast<WorkerRequestKind>(*kind)) {
    case WorkerRequestKind::load: {
        LoadRequest load;
        auto model = in.text();
        const auto has_projector = in.flag();
        if (!model || !has_projector) return std::nullopt;
        load.model_path = std::move(*model);
        if (*has_projector) {
            auto projector = in.text();
            if (!projector) return std::nullopt;
            load.projector_path = std::move(*projector);
        }
        return whole<WorkerRequest>(in, std::move(load));
    }
    case WorkerRequestKind::run_text: {
        auto text = in.text();
        if (!text) return std::nullopt;
        return whole<WorkerRequest>(in, RunTextRequest{std::move(*text)});
    }
    case WorkerRequestKind::run_media: {
        const auto media_kind = in.u8();
        if (!media_kind || *media_kind > 1) return std::nullopt;
        auto bytes = in.text();
        if (!bytes) return std::nullopt;
        return whole<WorkerRequest>(
            in, RunMediaRequest{static_cast<content::MediaInputKind>(*media_kind), std::move(*bytes)});
    }
    case WorkerRequestKind::load_speech: {
        auto speech = in.text();
        auto voice_activity = in.text();
        if (!speech || !voice_activity) return std::nullopt;
        return whole<WorkerRequest>(in, LoadSpeechRequest{std::move(*speech), std::move(*voice_activity)});
    }
    case WorkerRequestKind::transcribe: {
        auto samples = in.samples();
        if (!samples) return std::nullopt;
        return whole<WorkerRequest>(in, TranscribeRequest{std::move(*samples)});
    }
    case WorkerRequestKind::cancel:
        return whole<WorkerRequest>(in, CancelRequest{});
    case WorkerRequestKind::probe_gpu:
        return whole<WorkerRequest>(in, GpuProbeRequest{});
    default:
        return std::nullopt;
    }
}

std::optional<WorkerReply> decode_reply(std::string_view payload) {
    Reader in(payload);
    const auto kind = in.u8();
    if (!kind) return std::nullopt;
    switch (static_cast<ReplyKind>(*kind)) {
    case ReplyKind::loaded: {
        const auto loaded = in.flag();
        const auto input_width = in.u32();
        const auto output_width = in.u32();
        if (!loaded || !input_width || !output_width) return std::nullopt;
        return whole<WorkerReply>(in, LoadReply{*loaded, *input_width, *output_width});
    }
    case ReplyKind::vector: {
        const auto present = in.flag();
        if (!present) return std::nullopt;
        if (!*present) return whole<WorkerReply>(in, VectorReply{});
        auto values = in.floats();
        if (!values) return std::nullopt;
        return whole<WorkerReply>(in, VectorReply{std::move(*values)});
    }
    case ReplyKind::transcript: {
        const auto recognized = in.flag();
        const auto present = in.flag();
        if (!recognized || !present) return std::nullopt;
        if (!*present) return whole<WorkerReply>(in, TranscriptReply{std::nullopt, *recognized});
        auto text = in.text();
        if (!text) return std::nullopt;
        return whole<WorkerReply>(in, TranscriptReply{std::move(*text), *recognized});
    }
    case ReplyKind::gpu: {
        const auto present = in.flag();
        if (!present) return std::nullopt;
        return whole<WorkerReply>(in, GpuReply{*present});
    }
    default:
        return std::nullopt;
    }
}

std::expected<std::optional<std::string>, std::string> MessageReader::next() {
    const std::size_t available = buffer_.size() - start_;
    if (available < 4) return std::optional<std::string>{};
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = length << 8 | static_cast<std::uint8_t>(buffer_[start_ + static_cast<std::size_t>(i)]);
    if (length > limit_)
        return std::unexpected("a message of " + std::to_string(length) + " bytes is over the limit of " +
                               std::to_string(limit_));
    if (available - 4 < length) return std::optional<std::string>{};
    std::string payload = buffer_.substr(start_ + 4, length);
    start_ += 4 + length;
    // Keep the buffer from growing with what has been read.
    if (start_ * 2 > buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return std::optional<std::string>{std::move(payload)};
}

} // namespace vorna::platform
