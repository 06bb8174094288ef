// The explorer's side of the search's media player: it follows the selected
// hit of the search results, opening a player for an audio or video hit and
// letting the old one go, and chains consecutive players' playbacks through
// the hand-over token.
#include "ui/explorer/search_player.h"

#include "ui/explorer/explorer_view.h"
#include "ui/search/search_view.h"

namespace vorna::ui {
namespace {

std::optional<MediaItem> selected_media_of(const ExplorerView& view, const kelv::App& app) {
    const SearchView& search = view.search_view.read(app);
    if (!search.results) return std::nullopt;
    return search.results->selected_media();
}

bool reopens_with_ffmpeg(const MediaPlayer& player) {
    const std::string_view state = player.core.status.reported_name();
    return state == "ready" || state == "failed";
}

} // namespace

void ExplorerView::watch_search_player(Cx& cx) {
    search_player = std::make_shared<SearchPlayerSlot>();
    // Every change of the results (a selection, new hits, the search's end) may change the hit to play.
    search_player->watch =
        cx.observe<SearchView>(search_view, [](ExplorerView& view, kelv::Entity<SearchView>, Cx& cx) { view.sync_media_player(cx); });
}

bool ExplorerView::selected_media_changed(const kelv::App& app) const {
    const SearchView& search = search_view.read(app);
    if (!search.results) return search_player->item.has_value();
    return selected_media_of(*this, app) != search_player->item;
}

void ExplorerView::sync_media_player(Cx& cx) {
    SearchPlayerSlot& slot = *search_player;
    const bool tools = ffmpeg_available();
    if (!slot.player) {
        if (!selected_media_changed(cx.app())) return;
    } else {
        const bool reopen = tools && !slot.had_ffmpeg && reopens_with_ffmpeg(slot.player->read(cx.app()));
        if (!selected_media_changed(cx.app()) && !reopen) return;
    }
    slot.had_ffmpeg = tools;
    const std::optional<MediaItem> item = selected_media_of(*this, cx.app());
    if (slot.player) {
        slot.player->update(cx, [&](MediaPlayer& old, MediaPlayer::Cx&) {
            if (old.stop_token) slot.handover = old.stop_token;
            old.release();
        });
        slot.player.reset();
        slot.item.reset();
    }
    if (item) {
        slot.player = cx.app().new_entity<MediaPlayer>([&](MediaPlayer::Cx& player_cx) {
            return MediaPlayer::open(*item, slot.handover, palette, language(), window_id.value_or(kelv::WindowId{}), player_cx);
        });
        slot.item = item;
        // The player takes the keys: space plays, the arrows left and right seek; others go on to the window.
        if (kelv::Window* window = window_id ? cx.app().window(*window_id) : nullptr) slot.player->read(cx.app()).focus.focus(*window);
    }
    cx.notify();
}

std::optional<kelv::AnyElement> ExplorerView::render_search_player() const {
    if (!search_player || !search_player->player) return std::nullopt;
    return kelv::view(*search_player->player);
}

} // namespace vorna::ui
