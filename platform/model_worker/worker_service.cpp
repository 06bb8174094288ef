#include "platform/model_worker/worker_service.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <span>

#include "core/fs/write_all.h"
#include "platform/engine_worker/worker_protocol.h"
#include "platform/model_worker/embedding_model.h"

namespace vorna::platform {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

WorkerReply answer(const WorkerRequest& request, std::unique_ptr<EmbeddingModel>& model) {
    if (const auto* load = std::get_if<LoadRequest>(&request)) {
        model.reset();
        std::optional<std::string_view> projector;
        if (load->projector_path) projector = *load->projector_path;
        model = load_embedding_model(load->model_path, projector);
        if (!model) return LoadReply{};
        return LoadReply{true, model->input_width(), model->output_width()};
    }
    if (!model) return VectorReply{};
    if (const auto* run = std::get_if<RunTextRequest>(&request)) return VectorReply{model->run_text(run->text)};
    const auto& media = std::get<RunMediaRequest>(request);
    return VectorReply{model->run_media(media.kind, bytes_of(media.bytes))};
}

} // namespace

int serve_engine_requests(int socket) {
    MessageReader reader;
    std::unique_ptr<EmbeddingModel> model;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(socket, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;
        reader.append(std::string_view(chunk, static_cast<std::size_t>(got)));
        for (;;) {
            auto payload = reader.next();
            if (!payload) return 2;
            if (!*payload) break;
            const auto request = decode_request(**payload);
            if (!request) return 2;
            if (!core::send_all(socket, encode_reply(answer(*request, model)))) return 0;
        }
    }
}

} // namespace vorna::platform
