#include "core/update/component_messages.h"

namespace vorna::core {

namespace {

bool anything_in_progress(const PromptInput& input) {
    return (input.semantic_state && input.semantic_state->in_progress()) ||
           (input.ffmpeg_state && input.ffmpeg_state->in_progress());
}

StatusLine availability_line(SemanticAvailability availability, std::uint64_t model_bytes) {
    const std::uint64_t size = mib_floor(model_bytes);
    switch (availability) {
    case SemanticAvailability::no_data_folder: return {LocalizedMessage(662), false, tone_plain};
    case SemanticAvailability::unsupported: return {LocalizedMessage(681), false, tone_plain};
    case SemanticAvailability::installed: return {LocalizedMessage(663), true, tone_plain};
    case SemanticAvailability::without_image_audio: return {LocalizedMessage(664).with_number("size", size), false, 1};
    case SemanticAvailability::without_transcription: return {LocalizedMessage(666).with_number("size", size), false, 2};
    case SemanticAvailability::download_required: return {LocalizedMessage(668).with_number("size", size), false, 0};
    }
    return {LocalizedMessage(668).with_number("size", size), false, 0};
}

bool models_in_use_or_missing(SemanticAvailability availability) {
    return availability >= SemanticAvailability::without_image_audio;
}

} // namespace

bool semantic_search_obtainable(const PromptInput& input) {
    switch (input.availability) {
    case SemanticAvailability::installed:
    case SemanticAvailability::without_image_audio:
    case SemanticAvailability::without_transcription: return true;
    case SemanticAvailability::download_required: return input.models_downloadable;
    case SemanticAvailability::no_data_folder:
    case SemanticAvailability::unsupported: return false;
    }
    return false;
}

LocalizedMessage semantic_offer_message(std::uint64_t model_bytes, std::uint64_t ffmpeg_bytes, bool all_installed) {
    if (all_installed) return LocalizedMessage(676);
    if (model_bytes == 0 && ffmpeg_bytes != 0) return LocalizedMessage(678).with_number("mb", mib_floor_min1(ffmpeg_bytes));
    if (ffmpeg_bytes != 0)
        return LocalizedMessage(674)
            .with_number("size", mib_floor_min1(model_bytes))
            .with_number("mb", mib_floor_min1(ffmpeg_bytes));
    return LocalizedMessage(673).with_number("size", mib_floor_min1(model_bytes));
}

std::vector<std::pair<LocalizedMessage, bool>> semantic_prompt_lines(const PromptInput& input,
                                                                     std::uint64_t offered_ffmpeg_bytes,
                                                                     const FfmpegManifest* manifest) {
    const bool in_progress = anything_in_progress(input);
    if (!input.ffmpeg_needed && input.availability == SemanticAvailability::installed && !in_progress)
        return {{LocalizedMessage(663), true}};
    std::vector<std::pair<LocalizedMessage, bool>> lines;
    if (input.semantic_state) {
        StatusLine line = semantic_install_message(input.availability, input.model_bytes, input.semantic_state);
        lines.emplace_back(std::move(line.message), line.finished);
    }
    if (offered_ffmpeg_bytes != 0 && input.ffmpeg_state) {
        if (auto message = ffmpeg_install_message(ffmpeg_context_indexing, !input.ffmpeg_needed, input.ffmpeg_state,
                                                  manifest))
            lines.emplace_back(std::move(message->first), false);
    }
    if (in_progress) lines.emplace_back(LocalizedMessage(675), false);
    return lines;
}

std::vector<PromptButton> semantic_prompt_buttons(bool without_dismiss, const PromptInput& input) {
    if (anything_in_progress(input) || input.availability == SemanticAvailability::no_data_folder ||
        input.availability == SemanticAvailability::unsupported ||
        (input.availability == SemanticAvailability::installed && !input.ffmpeg_needed))
        return {PromptButton::close};
    if (without_dismiss) return {PromptButton::close, PromptButton::install};
    return {PromptButton::dont_show_again, PromptButton::close, PromptButton::install};
}

StatusLine semantic_install_message(SemanticAvailability availability, std::uint64_t model_bytes,
                                    const std::optional<SemanticInstallState>& state) {
    if (state) {
        using Kind = SemanticInstallState::Kind;
        switch (state->kind) {
        case Kind::Checking: return {LocalizedMessage(679), false, 4};
        case Kind::Running:
            return {LocalizedMessage(659)
                        .with_number("percent", download_percent(state->done, state->total))
                        .with_number("done", mib_floor(state->done))
                        .with_number("total", mib_floor(state->total)),
                    false, 4};
        case Kind::NoSpace:
            if (models_in_use_or_missing(availability))
                return {LocalizedMessage(680)
                            .with_number("need", mib_floor(state->done))
                            .with_number("free", mib_floor(state->total)),
                        false, 3};
            break;
        case Kind::Failed:
            if (models_in_use_or_missing(availability)) return {semantic_install_failure_message(*state), false, 3};
            break;
        case Kind::Finished: break;
        }
    }
    return availability_line(availability, model_bytes);
}

LocalizedMessage semantic_install_failure_message(const SemanticInstallState& failure) {
    switch (failure.problem) {
    case InstallProblem::Cancelled: return LocalizedMessage(568);
    case InstallProblem::NoTool: return LocalizedMessage(569).with_arg("tool", failure.text);
    case InstallProblem::Network:
        return failure.reason ? LocalizedMessage(570).with_failure("reason", *failure.reason)
                              : LocalizedMessage(570).with_arg("reason", failure.text);
    case InstallProblem::Disk: return LocalizedMessage(571).with_arg("reason", failure.text);
    }
    return LocalizedMessage(568);
}

std::optional<std::pair<LocalizedMessage, std::uint8_t>>
ffmpeg_install_message(std::uint8_t context, bool available, const std::optional<FfmpegInstallState>& state,
                       const FfmpegManifest* manifest) {
    using Code = FfmpegInstallState::Code;
    if (state && state->code == Code::downloading)
        return std::pair{LocalizedMessage(556)
                             .with_number("percent", download_percent(state->done, state->total))
                             .with_number("done", mib_floor(state->done))
                             .with_number("total", mib_ceil(state->total)),
                         std::uint8_t{1}};
    if (state && state->code == Code::verifying) return std::pair{LocalizedMessage(557), tone_plain};
    if (state && state->failed()) {
        if (!available) return std::pair{ffmpeg_install_failure_message(*state), std::uint8_t{2}};
        if (context == ffmpeg_context_indexing) return std::pair{LocalizedMessage(551), tone_plain};
        return std::nullopt;
    }
    if (context == ffmpeg_context_indexing) {
        if (available) return std::pair{LocalizedMessage(551), tone_plain};
        if (!manifest) return std::pair{LocalizedMessage(555), tone_plain};
        const TextId text = manifest->platform.starts_with("macos") ? 553 : 552;
        return std::pair{LocalizedMessage(text).with_number("mb", mib_ceil(manifest->archive_size)), std::uint8_t{0}};
    }
    if (context % 2 == 1) {
        if (available) return std::nullopt;
        if (!manifest) return std::pair{LocalizedMessage(555), tone_plain};
        return std::pair{LocalizedMessage(554).with_number("mb", mib_ceil(manifest->archive_size)), std::uint8_t{0}};
    }
    return std::nullopt;
}

LocalizedMessage ffmpeg_install_failure_message(const FfmpegInstallState& failure) {
    using Code = FfmpegInstallState::Code;
    const auto with_reason = [&](LocalizedMessage message) {
        return failure.reason ? std::move(message).with_failure("reason", *failure.reason)
                              : std::move(message).with_arg("reason", failure.text);
    };
    switch (failure.code) {
    case Code::unsupported_platform: return LocalizedMessage(555);
    case Code::cancelled: return LocalizedMessage(560);
    case Code::tool_missing: return LocalizedMessage(561).with_arg("tool", failure.text);
    case Code::download_failed: return with_reason(LocalizedMessage(562));
    case Code::invalid_file: return LocalizedMessage(563);
    case Code::extraction_failed: return with_reason(LocalizedMessage(564));
    case Code::placing_failed: return with_reason(LocalizedMessage(565));
    case Code::placing_failed_runtime: return LocalizedMessage(565).with_arg("reason", "runtime");
    case Code::unsafe_folder: return LocalizedMessage(566).with_arg("path", failure.text);
    case Code::downloading:
    case Code::verifying:
    case Code::installed: break;
    }
    return LocalizedMessage(563);
}

} // namespace vorna::core
