// The messages of the optional components: the semantic search prompt's
// offer, status lines and buttons, and the FFmpeg status line with the
// failures of both installs. Every message is a catalog text rendered later
// in the user's language.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/text/localized_message.h"
#include "core/update/component_states.h"
#include "core/update/ffmpeg_manifest.h"

namespace vorna::core {

inline constexpr std::uint8_t tone_plain = 255;

struct StatusLine {
    LocalizedMessage message;
    bool finished = false; // everything is installed
    std::uint8_t tone = tone_plain;
    bool operator==(const StatusLine&) const = default;
};

// What the semantic search prompt knows when it is drawn.
struct PromptInput {
    bool ffmpeg_needed = false;
    std::uint64_t ffmpeg_bytes = 0;
    SemanticAvailability availability = SemanticAvailability::download_required;
    std::uint64_t model_bytes = 0;
    std::optional<SemanticInstallState> semantic_state;
    std::optional<FfmpegInstallState> ffmpeg_state;
    // This build can fetch what is missing (digests and a source are known);
    // what it cannot fetch is never offered.
    bool models_downloadable = true;
    bool ffmpeg_downloadable = true;
};

enum class PromptButton : std::uint8_t { install = 0, dont_show_again = 1, close = 2 };

// Contexts of the FFmpeg status line.
inline constexpr std::uint8_t ffmpeg_context_none = 0;
inline constexpr std::uint8_t ffmpeg_context_playback = 1;
inline constexpr std::uint8_t ffmpeg_context_indexing = 2;

// The semantic engine can run in this build: its text model is in use, or
// missing and this build can fetch it. The offer, the index settings' card
// and the commands that need the engine go by it: what cannot be had is
// never offered.
bool semantic_search_obtainable(const PromptInput& input);

LocalizedMessage semantic_offer_message(std::uint64_t model_bytes, std::uint64_t ffmpeg_bytes, bool all_installed);
std::vector<std::pair<LocalizedMessage, bool>> semantic_prompt_lines(const PromptInput& input,
                                                                     std::uint64_t offered_ffmpeg_bytes,
                                                                     const FfmpegManifest* manifest);
std::vector<PromptButton> semantic_prompt_buttons(bool without_dismiss, const PromptInput& input);
StatusLine semantic_install_message(SemanticAvailability availability, std::uint64_t model_bytes,
                                    const std::optional<SemanticInstallState>& state);
// The message of a failed semantic install (kind Failed).
LocalizedMessage semantic_install_failure_message(const SemanticInstallState& failure);

std::optional<std::pair<LocalizedMessage, std::uint8_t>>
ffmpeg_install_message(std::uint8_t context, bool available, const std::optional<FfmpegInstallState>& state,
                       const FfmpegManifest* manifest);
// The message of a failed FFmpeg install (codes 0 to 8).
LocalizedMessage ffmpeg_install_failure_message(const FfmpegInstallState& failure);

} // namespace vorna::core
