// What the sidebar's controls do, and its work in the background: listing
// the subfolders of expanded rows, reading the volumes (at start, every 30
// seconds and after an eject) and ejecting. Background results come back
// through the sidebar's weak handle; a listing made for an older show-hidden
// setting is dropped.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/fs/folder_listing.h"
#include "core/path/path.h"
#include "core/remote/bridge_share.h"
#include "core/remote/connected_places.h"
#include "core/stores/favorites.h"
#include "core/stores/sidebar.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/window/window.h"
#include "ui/sidebar/sidebar_view.h"
#include "core/text/os_error_text.h"

namespace vorna::ui {

namespace {

constexpr float hide_below = 156;
constexpr auto volume_refresh_period = std::chrono::seconds(30);

} // namespace

SidebarView SidebarView::make(std::shared_ptr<const core::LocalFileSystem> fs,
                              std::shared_ptr<const PlaceServices> places, kelv::WeakEntity<ExplorerView> explorer,
                              Cx& cx) {
    SidebarView view;
    view.fs = std::move(fs);
    view.explorer = std::move(explorer);
    view.places = places ? std::move(places) : std::make_shared<const PlaceServices>();
    view.refresh_volumes(cx);
    view.volume_timer = cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
        while (true) {
            kelv::Task<void> wait = app.timer(volume_refresh_period);
            co_await wait;
            if (!weak.update(app.app(), [](SidebarView& view, Cx& cx) { view.refresh_volumes(cx); })) co_return;
        }
    });
    return view;
}

void SidebarView::sync_caches() {
    if (!places_cache) {
        places_cache = sidebar_places(core::favorite_items(inputs.favorites, inputs.home), core::is_folder_itself);
    }
    if (inputs.show_hidden != children_show_hidden) {
        children.clear();
        children_show_hidden = inputs.show_hidden;
        ++generation;
        ++listings_stamp;
    }
}

std::shared_ptr<const std::vector<SidebarRow>> SidebarView::rows() {
    sync_caches();
    SidebarModelInputs now{.language = inputs.language,
                           .favorites = inputs.favorites,
                           .home = inputs.home,
                           .volumes = volumes,
                           .custom_tags = inputs.custom_tags,
                           .collapsed = inputs.collapsed,
                           .expanded = expanded,
                           .listings_stamp = listings_stamp,
                           .airdrop = places && places->airdrop_available(),
                           .location = inputs.location};
    if (model && model_inputs == now) return model;
    const std::vector<core::SidebarItem> favorites = core::favorite_items(now.favorites, now.home);
    model = std::make_shared<const std::vector<SidebarRow>>(sidebar_sections({.language = now.language,
                                                                              .places = &*places_cache,
                                                                              .favorites = favorites,
                                                                              .volumes = now.volumes.volumes,
                                                                              .ejectable = &now.volumes.ejectable,
                                                                              .custom_tags = now.custom_tags,
                                                                              .collapsed = &now.collapsed,
                                                                              .expanded = &now.expanded,
                                                                              .children = &children,
                                                                              .airdrop_available = now.airdrop,
                                                                              .location = &now.location}));
    model_inputs = std::move(now);
    return model;
}

void SidebarView::load_children(const std::string& path, Cx& cx) {
    if (children.contains(path)) return;
    children.emplace(path, SidebarListing{});
    ++listings_stamp;
    cx.spawn([weak = cx.weak_entity(), fs = fs, path, show_hidden = children_show_hidden,
              generation = generation](kelv::AsyncApp& app) -> kelv::Task<void> {
          // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
          kelv::Task<std::expected<std::vector<core::SidebarItem>, std::string>> job =
              app.background().spawn([fs, path, show_hidden] { return core::list_subfolders(*fs, path, show_hidden); });
          std::expected<std::vector<core::SidebarItem>, std::string> listed = co_await job;
          weak.update(app.app(), [&](SidebarView& view, Cx& cx) {
              if (view.generation != generation) return;
              const auto entry = view.children.find(path);
              if (entry == view.children.end() || entry->second.state != SidebarListing::State::pending) return;
              if (listed) {
                  entry->second = SidebarListing{SidebarListing::State::listed, std::move(*listed)};
              } else {
                  entry->second.state = SidebarListing::State::failed;
              }
              ++view.listings_stamp;
              cx.notify();
          });
      }).detach();
}

void SidebarView::toggle_branch(const std::string& key, const std::string& path, Cx& cx) {
    if (expanded.erase(key) == 0) {
        expanded.emplace(key, path);
        // A folder that could not be read is tried again each time it is opened.
        const auto listing = children.find(path);
        if (listing != children.end() && listing->second.state == SidebarListing::State::failed) {
            children.erase(listing);
            ++listings_stamp;
        }
        load_children(path, cx);
    }
    cx.notify();
}

void SidebarView::drag_width(const kelv::MouseMoveEvent& event, kelv::Window& window, Cx& cx) {
    if (!resizing) return;
    if (event.pressed_button != kelv::MouseButton::left) {
        resizing = false;
        return;
    }
    const std::optional<kelv::Bounds> bounds = window.element_bounds("sidebar");
    const float left = bounds ? bounds->origin.x : 0.0F;
    const float d = event.position.x - left;
    if (d < hide_below) {
        cx.emit(SidebarRequest{SidebarRequest::Resize{std::nullopt}});
        return;
    }
    cx.emit(SidebarRequest{SidebarRequest::Resize{core::clamp_sidebar_width(d)}});
}

void SidebarView::end_drag(const kelv::MouseUpEvent&, kelv::Window&, Cx& cx) {
    resizing = false;
    // Any release saves what is waiting: a drag may have ended without one.
    cx.emit(SidebarRequest{SidebarRequest::EndResize{}});
}

void SidebarView::refresh_volumes(Cx& cx) {
    if (!places) return;
    cx.spawn([weak = cx.weak_entity(), places = places](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<SidebarVolumes> job = app.background().spawn([places] {
              core::ConnectedPlaces& known = core::connected_places();
              known.refresh_connected_places();
              SidebarVolumes volumes = places->read_volumes();
              // Every share of the desktop's bridge is a remote place, SMB
              // as well as WebDAV: a tab on one is left out of the saved
              // workspace as on a kernel network mount.
              for (const platform::NetworkMount& mount : volumes.network) {
                  if (mount.is_webdav || core::bridge_share_of(mount.path)) known.register_remote_root(mount.path);
              }
              return volumes;
          });
          SidebarVolumes volumes = co_await job;
          weak.update(app.app(), [&](SidebarView& view, Cx& cx) {
              const bool read_before = view.volumes_read;
              view.volumes_read = true;
              if (view.volumes == volumes) return;
              if (view.volumes.network != volumes.network) {
                  std::vector<std::string> mounted;
                  for (const platform::NetworkMount& mount : volumes.network) {
                      if (read_before && std::ranges::none_of(view.volumes.network, [&](const platform::NetworkMount& m) {
                              return m.path == mount.path;
                          }))
                          mounted.push_back(mount.path);
                  }
                  cx.emit(SidebarRequest{SidebarRequest::NetworkMounts{volumes.network, std::move(mounted)}});
              }
              view.volumes = std::move(volumes);
              cx.notify();
          });
      }).detach();
}

void SidebarView::eject_volume(const std::string& path, Cx& cx) {
    if (!places) return;
    cx.spawn([weak = cx.weak_entity(), places = places, path](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<std::expected<void, base::OsError>> job =
              app.background().spawn([places, path] { return places->eject(path); });
          std::expected<void, base::OsError> ejected = co_await job;
          weak.update(app.app(), [&](SidebarView& view, Cx& cx) {
              if (!ejected) {
                  const core::UiLanguage lang = view.inputs.language;
                  // A share is named as its row names it, not by its bridge folder.
                  std::string name = core::bridge_place_name(lang, path).value_or(
                      core::name_display_form(core::path_file_name(path)));
                  if (name.empty()) name = path;
                  cx.emit(SidebarRequest{SidebarRequest::Message{
                      core::fill_placeholders(core::ui_text(lang, core::text::cannot_eject), {{"name", name}}),
                      core::fill_placeholders(core::ui_text(lang, core::text::cannot_eject_detail),
                                              {{"message", core::error_text(lang, ejected.error())}})}});
              }
              if (ejected) cx.emit(SidebarRequest{SidebarRequest::Ejected{path}});
              view.refresh_volumes(cx);
          });
      }).detach();
}

} // namespace vorna::ui
