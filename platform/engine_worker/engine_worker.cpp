#include "platform/engine_worker/engine_worker.h"

#include <poll.h>

#include "platform/app_env/data_folder.h"

namespace vorna::platform {

std::optional<std::filesystem::path> engine_worker_program() { return find_program_executable(engine_worker_name); }

void EngineWorker::release() {
    if (child_) child_->kill_and_reap();
    child_.reset();
    reader_ = MessageReader();
}

std::pair<EngineWorker::Outcome, std::optional<WorkerReply>> EngineWorker::ask(const WorkerRequest& request) {
    const Deadline deadline = std::chrono::steady_clock::now() + options_.deadline;
    if (!child_->write_input(encode_request(request))) {
        release();
        return {Outcome::ended, std::nullopt};
    }
    for (;;) {
        auto payload = reader_.next();
        if (!payload) {
            release();
            return {Outcome::ended, std::nullopt};
        }
        if (*payload) {
            auto reply = decode_reply(**payload);
            if (!reply) release();
            return {reply ? Outcome::answered : Outcome::ended, std::move(reply)};
        }
        pollfd wait{.fd = child_->input().get(), .events = POLLIN, .revents = 0};
        const int timeout = poll_timeout(deadline);
        const int ready = timeout == 0 ? 0 : ::poll(&wait, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            release();
            return {Outcome::timed_out, std::nullopt};
        }
        std::string bytes;
        if (!read_some(child_->input(), bytes, 64 * 1024)) {
            release();
            return {Outcome::ended, std::nullopt};
        }
        reader_.append(bytes);
    }
}

std::expected<LoadReply, std::string> EngineWorker::load(std::string_view model_path,
                                                          std::optional<std::string_view> projector_path) {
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
    return *loaded;
}

std::optional<std::vector<float>> EngineWorker::run(const WorkerRequest& request) {
    if (!child_) return std::nullopt;
    auto [outcome, reply] = ask(request);
    if (outcome != Outcome::answered) return std::nullopt;
    auto* vector = std::get_if<VectorReply>(&*reply);
    if (!vector) {
        release();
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

} // namespace vorna::platform
