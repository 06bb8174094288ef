// The offer of the optional search downloads: the semantic search models and
// the FFmpeg build that indexes audio and video. It tells what would be
// installed and how large it is, follows downloads of this run as the window
// redraws, and starts them, closes, or turns the offer at start-up off.
#pragma once

#include <cstdint>
#include <functional>

#include "core/update/component_messages.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui {

// Where the optional downloads stand and how they start, set as an app
// global by the program that has their installers. Without it the offer
// never opens by itself and shows nothing to install.
struct OptionalDownloads {
    std::function<core::PromptInput()> states; // read afresh on every drawing
    std::function<void()> start;               // starts what is missing
    // The same read from the disk now, for the scripted checks; unset: `states`.
    std::function<core::PromptInput()> current;
};

// Set once the offer opened at start-up: it does so at most once a run.
struct DownloadOfferShown {};

// What the optional downloads report now; nothing to install without them.
core::PromptInput optional_download_states(const kelv::App& app);
// The same with the disk read afresh (blocks on it).
core::PromptInput current_download_states(const kelv::App& app);
// A model or FFmpeg download is preparing, downloading or verifying.
bool downloads_running(const core::PromptInput& states);

namespace sheet {

struct DownloadOffer {
    std::uint64_t model_bytes = 0;  // model files still to fetch; 0: not offered
    std::uint64_t ffmpeg_bytes = 0; // 0: FFmpeg is not offered
    bool requested = false;         // asked for by choosing content search, not at start-up

    static constexpr std::string_view name = "download-offer";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    // Starts the downloads while there is something to install, else closes.
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace sheet

} // namespace vorna::ui
