#include "platform/engine_worker/engine_worker.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "base/log.h"
#include "platform/app_env/data_folder.h"

namespace vorna::platform {

namespace {

constexpr std::string_view worker_log_target = "vorna_explorer::engine_worker";

} // namespace

// A request that gets no answer costs its caller one vector or transcript,
// which it cannot tell from a model that has none to give: the log says so.
void EngineWorker::log_unanswered(Outcome outcome, std::string_view asked) {
    const std::string what(asked);
    std::string line = "the engine worker ended before it answered " + what;
    if (outcome == Outcome::timed_out) line = "the engine worker did not answer " + what + " in time and was stopped";
    if (outcome == Outcome::refused)
        line = "the engine worker answered " + what + " with what it cannot need and was stopped";
    base::log(base::LogLevel::warn, worker_log_target, line);
}

std::optional<std::filesystem::path> engine_worker_program() { return find_program_executable(engine_worker_name); }

void EngineWorker::release() {
    if (child_) child_->kill_and_reap();
    child_.reset();
    reader_ = MessageReader();
    vector_width_ = 0;
}

std::pair<EngineWorker::Outcome, std::optional<WorkerReply>> EngineWorker::ask(const WorkerRequest& request,
                                                                              const std::atomic<bool>* cancel) {
    const Deadline deadline = std::chrono::steady_clock::now() + options_.deadline;
    // An answer longer than the request can need is refused from its length,
    // before any more of it is read in.
    reader_.set_limit(reply_limit(request, vector_width_));
    // The request goes out piece by piece as the worker takes it, inside the
    // deadline: a worker that stopped reading is as late as one that does not
    // answer, and ends the same way.
    std::string pending = encode_request(request);
    std::size_t sent = 0;
    bool cancel_sent = false;
    for (;;) {
        if (cancel && !cancel_sent && cancel->load(std::memory_order_acquire)) {
            cancel_sent = true;
            pending += encode_request(CancelRequest{});
        }
        while (sent < pending.size()) {
            const ssize_t n = ::send(child_->input().get(), pending.data() + sent, pending.size() - sent,
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            release();
            return {Outcome::ended, std::nullopt};
        }
        auto payload = reader_.next();
        if (!payload) {
            release();
            return {Outcome::refused, std::nullopt};
        }
        if (*payload) {
            auto reply = decode_reply(**payload);
            if (!reply) {
                release();
                return {Outcome::refused, std::nullopt};
            }
            // The deadline covers the whole answer, its reading and decoding.
            if (std::chrono::steady_clock::now() >= deadline) {
                release();
                return {Outcome::timed_out, std::nullopt};
            }
            return {Outcome::answered, std::move(reply)};
        }
        const bool writing = sent < pending.size();
        pollfd wait{.fd = child_->input().get(),
                    .events = static_cast<short>(POLLIN | (writing ? POLLOUT : 0)),
                    .revents = 0};
        int timeout = poll_timeout(deadline);
        // A stop the caller asks for is passed on within 20 ms.
        const bool watching = cancel && !cancel_sent;
        if (watching && timeout != 0) timeout = timeout < 0 ? 20 : std::min(timeout, 20);
        const int ready = timeout == 0 ? 0 : ::poll(&wait, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && watching && std::chrono::steady_clock::now() < deadline) continue;
        if (ready <= 0) {
            release();
            return {Outcome::timed_out, std::nullopt};
        }
        if ((wait.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue; // room to write on
        std::string bytes;
        if (!read_some(child_->input(), bytes, 64 * 1024)) {
            release();
            return {Outcome::ended, std::nullopt};
        }
        reader_.append(bytes);
    }
}

std::expected<void, std::string> EngineWorker::start() {
    release();
    ChildStart start{.argv = options_.argv,
                     // An assertion ends the worker at once instead of first
                     // starting a debugger from the search path for a backtrace.
                     .environment = {"LM_GGML_NO_BACKTRACE=1", "WSP_GGML_NO_BACKTRACE=1"},
                     .with_input = true,
                     .output = ChildStart::Stream::null,
                     .error = ChildStart::Stream::inherited};
    auto started = ChildProcess::start(start);
    if (!started) return std::unexpected("the engine worker could not be started: " + started.error().display_text());
    child_.emplace(std::move(*started));
    return {};
}

std::expected<LoadReply, std::string> EngineWorker::load(std::string_view model_path,
                                                          std::optional<std::string_view> projector_path) {
    if (auto started = start(); !started) return std::unexpected(started.error());
    LoadRequest request{std::string(model_path), std::nullopt};
    if (projector_path) request.projector_path = std::string(*projector_path);
    const auto [outcome, reply] = ask(request);
    if (outcome == Outcome::timed_out)
        return std::unexpected("the engine worker did not finish loading the model in time and was stopped");
    const auto* loaded = reply ? std::get_if<LoadReply>(&*reply) : nullptr;
    if (outcome == Outcome::ended || !loaded) {
        release();
        return std::unexpected("the engine worker ended while loading the model " + std::string(model_path));
    }
    if (!loaded->loaded) {
        release();
        return std::unexpected("the model could not be loaded from " + std::string(model_path) +
                               (projector_path ? " with the projector " + std::string(*projector_path) : ""));
    }
    vector_width_ = loaded->output_width;
    return *loaded;
}

std::optional<std::vector<float>> EngineWorker::run(const WorkerRequest& request) {
    if (!child_) return std::nullopt;
    auto [outcome, reply] = ask(request);
    auto* vector = reply ? std::get_if<VectorReply>(&*reply) : nullptr;
    if (outcome == Outcome::answered && (!vector || (vector->vector && vector->vector->size() != vector_width_))) {
        release();
        outcome = Outcome::refused;
    }
    if (outcome != Outcome::answered) {
        log_unanswered(outcome, "a vector request");
        return std::nullopt;
    }
    return std::move(vector->vector);
}

std::optional<std::vector<float>> EngineWorker::run_text(std::string_view text) {
    if (text.size() > worker_message_limit - 16) return std::nullopt;
    return run(RunTextRequest{std::string(text)});
}

std::optional<std::vector<float>> EngineWorker::run_media(content::MediaInputKind kind, std::string_view bytes) {
    if (bytes.size() > worker_message_limit - 16) return std::nullopt;
    return run(RunMediaRequest{kind, std::string(bytes)});
}

bool EngineWorker::load_speech(std::string_view speech_model_path, std::string_view voice_activity_model_path) {
    if (!start()) return false;
    const auto [outcome, reply] =
        ask(LoadSpeechRequest{std::string(speech_model_path), std::string(voice_activity_model_path)});
    const auto* loaded = reply ? std::get_if<LoadReply>(&*reply) : nullptr;
    if (outcome != Outcome::answered || !loaded || !loaded->loaded) {
        release();
        return false;
    }
    return true;
}

std::optional<TranscriptReply> EngineWorker::transcribe(std::span<const std::int16_t> samples,
                                                        const std::atomic<bool>& cancel) {
    if (!child_ || samples.size() * 2 > worker_message_limit - 16) return std::nullopt;
    auto [outcome, reply] = ask(TranscribeRequest{{samples.begin(), samples.end()}}, &cancel);
    auto* transcript = reply ? std::get_if<TranscriptReply>(&*reply) : nullptr;
    if (outcome == Outcome::answered && !transcript) {
        release();
        outcome = Outcome::refused;
    }
    if (outcome != Outcome::answered) {
        log_unanswered(outcome, "a transcription request");
        return std::nullopt;
    }
    return std::move(*transcript);
}

std::optional<bool> EngineWorker::probe_gpu() {
    if (!start()) return std::nullopt;
    const auto [outcome, reply] = ask(GpuProbeRequest{});
    const auto* gpu = reply ? std::get_if<GpuReply>(&*reply) : nullptr;
    std::optional<bool> present;
    if (outcome == Outcome::answered && gpu) present = gpu->present;
    release();
    return present;
}

int EngineWorker::worker_id() const { return child_ ? static_cast<int>(child_->pid()) : 0; }

} // namespace vorna::platform
