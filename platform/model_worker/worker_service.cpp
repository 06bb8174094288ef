#include "platform/model_worker/worker_service.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "base/thread_name.h"
#include "core/fs/write_all.h"
#include "platform/engine_worker/worker_protocol.h"
#include "platform/model_worker/embedding_model.h"
#include "platform/model_worker/gpu_selection.h"
#include "platform/model_worker/speech_model.h"

namespace vorna::platform {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The requests the socket brought, in order, for the thread that answers
// them. A stop of the transcription under way does not wait in line: the
// reader sets the flag the recognizer looks at as soon as it reads it.
class RequestLine {
public:
    void push(WorkerRequest request) {
        const std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
        ready_.notify_one();
    }
    void end(int code) {
        const std::lock_guard lock(mutex_);
        if (!end_) end_ = code;
        ready_.notify_one();
    }
    // The next request, or the code the conversation ended with.
    std::variant<WorkerRequest, int> next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !requests_.empty() || end_; });
        if (end_) return *end_;
        WorkerRequest request = std::move(requests_.front());
        requests_.pop_front();
        return request;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<WorkerRequest> requests_;
    std::optional<int> end_;
};

// What the reader and the answering thread share; the reader may outlive
// the answers (it can sit in a read when they end), so it holds its own share.
struct Conversation {
    RequestLine line;
    std::atomic<bool> stop{false};
};

void read_requests(int socket, std::shared_ptr<Conversation> conversation) {
    base::set_thread_name("worker-reader");
    RequestLine& line = conversation->line;
    std::atomic<bool>& stop = conversation->stop;
    MessageReader reader;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(socket, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Nobody waits for the answer any more.
            stop.store(true, std::memory_order_release);
            return line.end(0);
        }
        reader.append(std::string_view(chunk, static_cast<std::size_t>(got)));
        for (;;) {
            auto payload = reader.next();
            if (!payload) return line.end(2);
            if (!*payload) break;
            auto request = decode_request(**payload);
            if (!request) return line.end(2);
            if (std::holds_alternative<CancelRequest>(*request)) {
                stop.store(true, std::memory_order_release);
                continue;
            }
            // Cleared here, in the order of the stream, so that a stop sent
            // right after its sound is never lost to a late clearing.
            if (std::holds_alternative<TranscribeRequest>(*request)) stop.store(false, std::memory_order_release);
            line.push(std::move(*request));
        }
    }
}

struct LoadedModels {
    std::unique_ptr<EmbeddingModel> embedding;
    std::unique_ptr<SpeechModel> speech;
};

WorkerReply answer(const WorkerRequest& request, LoadedModels& models, const std::atomic<bool>& stop) {
    if (const auto* load = std::get_if<LoadRequest>(&request)) {
        models.embedding.reset();
        std::optional<std::string_view> projector;
        if (load->projector_path) projector = *load->projector_path;
        models.embedding = load_embedding_model(load->model_path, projector);
        if (!models.embedding) return LoadReply{};
        return LoadReply{true, models.embedding->input_width(), models.embedding->output_width()};
    }
    if (const auto* load = std::get_if<LoadSpeechRequest>(&request)) {
        models.speech.reset();
        models.speech = load_speech_model(load->speech_model_path, load->voice_activity_model_path);
        return LoadReply{models.speech != nullptr, 0, 0};
    }
    if (const auto* transcribe = std::get_if<TranscribeRequest>(&request)) {
        if (!models.speech) return TranscriptReply{};
        SpeechResult result = models.speech->transcribe(transcribe->samples, stop);
        return TranscriptReply{std::move(result.text), result.recognized};
    }
    if (std::holds_alternative<GpuProbeRequest>(request)) return GpuReply{gpu_selection().present};
    if (!models.embedding) return VectorReply{};
    if (const auto* run = std::get_if<RunTextRequest>(&request))
        return VectorReply{models.embedding->run_text(run->text)};
    const auto& media = std::get<RunMediaRequest>(request);
    return VectorReply{models.embedding->run_media(media.kind, bytes_of(media.bytes))};
}

} // namespace

int serve_engine_requests(int socket) {
    const auto conversation = std::make_shared<Conversation>();
    std::thread(read_requests, socket, conversation).detach();
    LoadedModels models;
    for (;;) {
        auto next = conversation->line.next();
        if (const int* code = std::get_if<int>(&next)) return *code;
        const WorkerReply reply = answer(std::get<WorkerRequest>(next), models, conversation->stop);
        if (!core::send_all(socket, encode_reply(reply))) return 0;
    }
}

} // namespace vorna::platform
