// The explorer's side of the search's media player: it follows the selected
// hit of the search results, opening a player for an audio or video hit and
// letting the old one go, and chains consecutive players' playbacks through
// the hand-over token. Whether ffmpeg is there comes from the app's one
// answer (ui/shell/ffmpeg_install_slot.h); a change of it reopens a player
// that waited for it.
#include "ui/explorer/search_player.h"

#include <chrono>

#include "ui/explorer/explorer_view.h"
#include "ui/explorer/ffmpeg_card.h"
#include "ui/listing/hover_preview.h"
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

constexpr auto ffmpeg_recheck_period = std::chrono::seconds(2);

// Runs while the player was opened without ffmpeg, so that an idle window
// with no such player wakes for nothing.
void start_ffmpeg_recheck(SearchPlayerSlot& slot, ExplorerView::Cx& cx) {
    if (slot.recheck || slot.had_ffmpeg || !slot.player) return;
    slot.recheck = cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
        for (;;) {
            co_await app.timer(ffmpeg_recheck_period);
            bool again = false;
            weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
                recheck_media_player(view, cx);
                again = view.search_player->player && !view.search_player->had_ffmpeg;
                if (!again && view.search_player->recheck) {
                    // This very task: let it finish rather than destroy it while it runs.
                    view.search_player->recheck->detach();
                    view.search_player->recheck.reset();
                }
            });
            if (!again) co_return;
        }
    });
}

} // namespace

void watch_search_player(ExplorerView& view, ExplorerView::Cx& cx) {
    view.search_player = std::make_shared<SearchPlayerSlot>();
    // Every change of the results (a selection, new hits, the search's end) may change the hit to play.
    view.search_player->watch =
        cx.observe<SearchView>(view.search_view, [](ExplorerView& view, kelv::Entity<SearchView>, ExplorerView::Cx& cx) { sync_media_player(view, cx); });
    // FFmpeg came or went: the index may take the tools up, a waiting player reopens, the pane's card changes.
    view.search_player->tools_watch = cx.observe<FfmpegAvailability>(
        ffmpeg_availability(cx.app()), [](ExplorerView& view, kelv::Entity<FfmpegAvailability>, ExplorerView::Cx& cx) {
            adopt_media_tools(view, cx);
            sync_media_player(view, cx);
            resume_hover_waiting_for_tools(view, cx);
            cx.notify();
        });
    ensure_ffmpeg_availability(cx.app(), view.services.data_folder);
}

bool selected_media_changed(const ExplorerView& view, const kelv::App& app) {
    const SearchView& search = view.search_view.read(app);
    if (!search.results) return view.search_player->item.has_value();
    return selected_media_of(view, app) != view.search_player->item;
}

void sync_media_player(ExplorerView& view, ExplorerView::Cx& cx) {
    SearchPlayerSlot& slot = *view.search_player;
    const std::optional<platform::FfmpegPaths> found = known_ffmpeg_tools(cx.app());
    const bool tools = found.has_value();
    if (!slot.player) {
        if (!selected_media_changed(view, cx.app())) return;
    } else {
        const bool reopen = tools && !slot.had_ffmpeg && reopens_with_ffmpeg(slot.player->read(cx.app()));
        if (!selected_media_changed(view, cx.app()) && !reopen) return;
    }
    slot.had_ffmpeg = tools;
    const std::optional<MediaItem> item = selected_media_of(view, cx.app());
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
            return MediaPlayer::open(*item, slot.handover, view.palette, view.language(), view.window_id.value_or(kelv::WindowId{}),
                                     found ? std::optional(found->ffmpeg) : std::nullopt, player_cx);
        });
        slot.item = item;
        start_ffmpeg_recheck(slot, cx);
        // The player takes the keys: space plays, the arrows left and right seek; others go on to the window.
        if (kelv::Window* window = view.window_id ? cx.app().window(*view.window_id) : nullptr) slot.player->read(cx.app()).focus.focus(*window);
    }
    cx.notify();
}

void recheck_media_player(ExplorerView& view, ExplorerView::Cx& cx) {
    adopt_media_tools(view, cx);
    // A changed answer comes back through the watch set up with the slot.
    refresh_ffmpeg_availability(cx.app(), view.services.data_folder);
    const bool waiting = view.search_player->player && !view.search_player->had_ffmpeg && ffmpeg_known_available(cx.app()) &&
                         reopens_with_ffmpeg(view.search_player->player->read(cx.app()));
    if (waiting) sync_media_player(view, cx);
}

std::optional<kelv::AnyElement> render_search_player(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.search_player) return std::nullopt;
    // A video, or a file that could not be played for want of a decoder, offers FFmpeg while it is
    // missing; otherwise the card shows only a running or failed install.
    std::uint8_t mode = ffmpeg_card_quiet;
    if (view.search_player->player) {
        const MediaPlayer& player = view.search_player->player->read(cx.app());
        if (player.kind == core::MediaKind::Video || player.core.status.failure_reason() == "no_decoder")
            mode = ffmpeg_card_offer;
    }
    std::optional<kelv::AnyElement> card;
    if (std::optional<FfmpegCardStatus> status = ffmpeg_status_message(mode, ffmpeg_known_available(cx.app()), view.language())) {
        card = kelv::div().px(8).pb(6).w_full().flex_none().child(
            render_ffmpeg_card("search:ffmpeg", *status, view.language(), view.palette, cx.weak_entity(),
                               [](ExplorerView& view, ExplorerView::Cx& cx) { on_ffmpeg_installed(view, cx); }));
    }
    if (!view.search_player->player) return card;
    // The player draws in the window's colours and language; it is drawn right after, so no notify.
    view.search_player->player->update(cx, [&](MediaPlayer& player, MediaPlayer::Cx&) {
        player.palette = view.palette;
        player.language = view.language();
    });
    if (!card) return kelv::view(*view.search_player->player);
    return kelv::div().flex_col().w_full().flex_none().child(kelv::view(*view.search_player->player)).child(std::move(*card));
}

} // namespace vorna::ui
