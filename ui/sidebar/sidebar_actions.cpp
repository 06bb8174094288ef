// What the sidebar's controls do, and its work in the background: listing
// the subfolders of expanded rows, reading the volumes (at start, every 30
// seconds and after an eject) and ejecting. Background results come back
// through the view's weak handle; a listing made for an older show-hidden
// setting is dropped.

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/fs/folder_listing.h"
#include "core/path/path.h"
#include "core/stores/favourites.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/ui_text.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/stand_in_sheets.h"

namespace vorna::ui {

namespace {

namespace text {
constexpr core::TextId cannot_eject = 406;
constexpr core::TextId cannot_eject_detail = 407;
} // namespace text

constexpr float hide_below = 156;
constexpr auto volume_refresh_period = std::chrono::seconds(30);

} // namespace

void ExplorerView::sync_sidebar_caches(bool show_hidden) {
    if (!sidebar.places_cache) {
        sidebar.places_cache = sidebar_places(core::favorite_items(favorite_paths, home_folder), core::is_folder_itself);
    }
    if (show_hidden != sidebar.children_show_hidden) {
        sidebar.children.clear();
        sidebar.children_show_hidden = show_hidden;
        ++sidebar.generation;
        ++sidebar.listings_stamp;
    }
}

std::shared_ptr<const std::vector<SidebarRow>> ExplorerView::sidebar_rows(const core::PaneSnapshot& pane) {
    sync_sidebar_caches(pane.show_hidden);
    SidebarModelInputs inputs{.language = language(),
                              .favourites = favorite_paths,
                              .home = home_folder,
                              .volumes = sidebar.volumes,
                              .custom_tags = recent_custom_tags,
                              .collapsed = sidebar_collapsed,
                              .expanded = sidebar.expanded,
                              .listings_stamp = sidebar.listings_stamp,
                              .airdrop = sidebar.places && sidebar.places->airdrop_available(),
                              .location = pane.location};
    if (sidebar.model && sidebar.model_inputs == inputs) return sidebar.model;
    const std::vector<core::SidebarItem> favourites = core::favorite_items(inputs.favourites, inputs.home);
    sidebar.model = std::make_shared<const std::vector<SidebarRow>>(
        sidebar_sections({.language = inputs.language,
                          .places = &*sidebar.places_cache,
                          .favourites = favourites,
                          .volumes = inputs.volumes.volumes,
                          .ejectable = &inputs.volumes.ejectable,
                          .custom_tags = inputs.custom_tags,
                          .collapsed = &inputs.collapsed,
                          .expanded = &inputs.expanded,
                          .children = &sidebar.children,
                          .airdrop_available = inputs.airdrop,
                          .location = &inputs.location}));
    sidebar.model_inputs = std::move(inputs);
    return sidebar.model;
}

void ExplorerView::load_sidebar_children(const std::string& path, Cx& cx) {
    if (sidebar.children.contains(path)) return;
    sidebar.children.emplace(path, SidebarListing{});
    ++sidebar.listings_stamp;
    cx.spawn([weak = cx.weak_entity(), fs = services.fs, path, show_hidden = sidebar.children_show_hidden,
              generation = sidebar.generation](kelv::AsyncApp& app) -> kelv::Task<void> {
          // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
          kelv::Task<std::expected<std::vector<core::SidebarItem>, std::string>> job =
              app.background().spawn([fs, path, show_hidden] { return core::list_subfolders(*fs, path, show_hidden); });
          std::expected<std::vector<core::SidebarItem>, std::string> listed = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
              if (view.sidebar.generation != generation) return;
              const auto entry = view.sidebar.children.find(path);
              if (entry == view.sidebar.children.end() || entry->second.state != SidebarListing::State::pending) return;
              if (listed) {
                  entry->second = SidebarListing{SidebarListing::State::listed, std::move(*listed)};
              } else {
                  entry->second.state = SidebarListing::State::failed;
              }
              ++view.sidebar.listings_stamp;
              cx.notify();
          });
      }).detach();
}

void ExplorerView::toggle_sidebar_section(const std::string& id, Cx& cx) {
    const bool collapsed = !sidebar_collapsed.contains(id);
    if (collapsed) {
        sidebar_collapsed.insert(id);
    } else {
        sidebar_collapsed.erase(id);
    }
    sidebar.changes.sections[id] = collapsed;
    sidebar.dirty = true;
    save_sidebar_settings();
    cx.notify();
}

void ExplorerView::toggle_sidebar_branch(const std::string& key, const std::string& path, Cx& cx) {
    if (sidebar.expanded.erase(key) == 0) {
        sidebar.expanded.emplace(key, path);
        // A folder that could not be read is tried again each time it is opened.
        const auto listing = sidebar.children.find(path);
        if (listing != sidebar.children.end() && listing->second.state == SidebarListing::State::failed) {
            sidebar.children.erase(listing);
            ++sidebar.listings_stamp;
        }
        load_sidebar_children(path, cx);
    }
    cx.notify();
}

void ExplorerView::open_sidebar_place(core::Location location, Cx& cx) {
    dispatch({core::ScreenCommand::Navigate{std::move(location)}}, cx);
}

void ExplorerView::open_sidebar_folder(const std::string& path, Cx& cx) {
    dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{path}}}}, cx);
}

void ExplorerView::open_sidebar_context_menu(const std::string& path, kelv::Point position, Cx& cx) {
    open_context_menu(ContextMenuTarget::sidebar_place(path), position, cx);
}

void ExplorerView::run_sidebar_action(bool opens_network, Cx& cx) {
    // Linux offers no network browser and no AirDrop: the Network row asks
    // for a server address instead.
    if (opens_network) open_sheet(Sheet{sheet::ConnectToServer{}}, cx);
    cx.notify();
}

void ExplorerView::drag_sidebar_width(const kelv::MouseMoveEvent& event, kelv::Window& window, Cx& cx) {
    if (!sidebar.resizing) return;
    if (event.pressed_button != kelv::MouseButton::left) {
        sidebar.resizing = false;
        return;
    }
    const std::optional<kelv::Bounds> bounds = window.element_bounds("sidebar");
    const float left = bounds ? bounds->origin.x : 0.0F;
    const float d = event.position.x - left;
    if (d < hide_below) {
        if (!sidebar_hidden) {
            sidebar_hidden = true;
            cx.notify();
        }
        return;
    }
    sidebar_hidden = false;
    const float width = core::clamp_sidebar_width(d);
    if (width != sidebar_width || !sidebar.changes.width) {
        sidebar_width = width;
        sidebar.changes.width = width;
        sidebar.dirty = true;
    }
    cx.notify();
}

void ExplorerView::reset_sidebar_width(const kelv::ClickEvent& event, Cx& cx) {
    if (event.click_count() != 2) return;
    sidebar_width = core::default_sidebar_width;
    sidebar_hidden = false;
    sidebar.changes.width = sidebar_width;
    sidebar.dirty = true;
    save_sidebar_settings();
    cx.notify();
}

void ExplorerView::end_sidebar_drag(const kelv::MouseUpEvent&, kelv::Window&, Cx&) {
    sidebar.resizing = false;
    save_sidebar_settings();
}

void ExplorerView::save_sidebar_settings() {
    if (!std::exchange(sidebar.dirty, false)) return;
    const core::SidebarChanges changes = std::exchange(sidebar.changes, {});
    if (!services.data_folder || changes.empty()) return;
    // The failure has been printed; the window keeps its values.
    (void)core::save_sidebar_changes(*services.data_folder / "explorer" / "sidebar.json", changes);
}

void ExplorerView::refresh_remote_places(Cx& cx) {
    if (!sidebar.places) return;
    cx.spawn([weak = cx.weak_entity(), places = sidebar.places](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<SidebarVolumes> job = app.background().spawn([places] { return places->read_volumes(); });
          SidebarVolumes volumes = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
              if (view.sidebar.volumes == volumes) return;
              view.sidebar.volumes = std::move(volumes);
              cx.notify();
          });
      }).detach();
}

void ExplorerView::start_sidebar_volumes(Cx& cx) {
    if (!sidebar.places) sidebar.places = std::make_shared<const PlaceServices>();
    refresh_remote_places(cx);
    sidebar.volume_timer = cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
        while (true) {
            kelv::Task<void> wait = app.timer(volume_refresh_period);
            co_await wait;
            if (!weak.update(app.app(), [](ExplorerView& view, Cx& cx) { view.refresh_remote_places(cx); })) co_return;
        }
    });
}

void ExplorerView::eject_volume(const std::string& path, Cx& cx) {
    if (!sidebar.places) return;
    cx.spawn([weak = cx.weak_entity(), places = sidebar.places, path](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<std::expected<void, std::string>> job = app.background().spawn([places, path] { return places->eject(path); });
          std::expected<void, std::string> ejected = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
              if (!ejected) {
                  std::string_view name = core::path_file_name(path);
                  if (name.empty()) name = path;
                  const core::UiLanguage lang = view.language();
                  view.present_message(core::fill_placeholders(core::ui_text(lang, text::cannot_eject), {{"name", core::name_display_form(name)}}),
                                       core::fill_placeholders(core::ui_text(lang, text::cannot_eject_detail),
                                                               {{"message", ejected.error()}}),
                                       cx);
              }
              view.refresh_remote_places(cx);
          });
      }).detach();
}

} // namespace vorna::ui
