// What the explorer keeps for the search's media player: the hit it was
// opened for with the player, the stop token handed from a released player
// to the next one, and whether ffmpeg was found at the last look.
#pragma once

#include <optional>

#include "kelv/app/app.h"
#include "kelv/app/subscription.h"
#include "kelv/executor/task.h"
#include "platform/playback/stop_token.h"
#include "ui/explorer/explorer_view.h"
#include "ui/player/media_player.h"
#include "ui/shell/ffmpeg_install_slot.h"

namespace vorna::ui {

struct SearchPlayerSlot {
    std::optional<MediaItem> item;
    std::optional<kelv::Entity<MediaPlayer>> player;
    platform::StopToken::Ptr handover;
    bool had_ffmpeg = false;
    kelv::Subscription watch;
    kelv::Subscription tools_watch; // the app's answer to whether FFmpeg is there
    // Looks every 2 s whether ffmpeg came, while a player waits for it.
    std::optional<kelv::Task<void>> recheck;
};

// The search's media player: the selected audio or video hit plays beside
// the results; a new hit replaces it.
void watch_search_player(ExplorerView& view, ExplorerView::Cx& cx);
void sync_media_player(ExplorerView& view, ExplorerView::Cx& cx);
bool selected_media_changed(const ExplorerView& view, const kelv::App& app);
void recheck_media_player(ExplorerView& view, ExplorerView::Cx& cx);
std::optional<kelv::AnyElement> render_search_player(ExplorerView& view, ExplorerView::Cx& cx);

} // namespace vorna::ui
