#include "ui/sidebar/sidebar_sections.h"

#include <algorithm>
#include <cstdlib>

#include "base/utf8.h"
#include "core/explorer/standard_places.h"
#include "core/path/path.h"
#include "core/stores/tag_names.h"
#include "core/text/bridge_share.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/sidebar/tag_colors.h"

namespace vorna::ui {

namespace {

std::optional<std::string_view> favorite_icon(std::string_view kind) {
    if (kind == "documents") return "file-text";
    if (kind == "downloads") return "circle-arrow-down";
    if (kind == "desktop") return "monitor";
    if (kind == "apps") return "pencil-ruler";
    return std::nullopt;
}

struct Builder {
    const SidebarInputs& in;
    std::vector<SidebarRow> rows;

    std::string_view text_of(core::TextId id) const { return core::ui_text(in.language, id); }

    void push_item(std::string key, const core::SidebarItem& item, std::optional<std::string> label,
                   std::optional<std::string_view> icon, unsigned depth, bool ejectable) {
        const bool expanded = in.expanded->contains(key);
        rows.push_back(sidebar_rows::Item{
            .key = key,
            .path = item.path,
            .label = label ? std::move(*label) : core::localized_place_label(in.language, item.name, item.path),
            .icon = icon,
            .depth = depth,
            .ejectable = ejectable,
            .expanded = expanded,
        });
        if (!expanded) return;
        const auto listing = in.children->find(item.path);
        if (listing == in.children->end() || listing->second.state == SidebarListing::State::pending) return;
        if (listing->second.state == SidebarListing::State::failed) {
            rows.push_back(sidebar_rows::Message{std::string(text_of(core::text::folder_unreadable)), depth + 1});
            return;
        }
        for (const core::SidebarItem& child : listing->second.items) {
            push_item(key + ">" + child.path, child, std::nullopt, std::nullopt, depth + 1, false);
        }
    }
};

} // namespace

SidebarPlaces sidebar_places(std::span<const core::SidebarItem> favorites, const core::FolderCheck& is_folder) {
    std::optional<std::string> home;
    const auto home_favorite =
        std::ranges::find_if(favorites, [](const core::SidebarItem& item) { return item.kind == "home"; });
    if (home_favorite != favorites.end()) {
        home = home_favorite->path;
    } else if (const char* variable = std::getenv("HOME")) {
        home = base::utf8_lossy(variable);
    }
    SidebarPlaces places;
    if (std::optional<core::SidebarItem> applications = core::applications_item(is_folder)) {
        places.places.push_back(std::move(*applications));
    }
    if (home) places.home = core::SidebarItem{"홈", *home, "home"};
    return places;
}

std::vector<SidebarRow> sidebar_sections(const SidebarInputs& in) {
    Builder b{in, {}};
    std::vector<const core::SidebarItem*> favorite_rows;
    for (const core::SidebarItem& place : in.places->places) favorite_rows.push_back(&place);
    for (const core::SidebarItem& item : in.favorites) {
        if (item.kind != "home") favorite_rows.push_back(&item);
    }

    const auto* folder = std::get_if<core::Location::Folder>(&in.location->place);
    bool can_add = folder != nullptr;
    if (folder != nullptr) {
        const std::string key = core::path_key(folder->path);
        // The home folder would be added where no row shows it.
        can_add = std::ranges::none_of(favorite_rows,
                                       [&](const core::SidebarItem* item) { return core::path_key(item->path) == key; }) &&
                  !(in.places->home && core::is_home_place(folder->path, in.places->home->path));
    }

    b.rows.push_back(
        sidebar_rows::Place{{core::Location::Recent{}}, "recent", "clock", b.text_of(core::text::recents)});
    b.rows.push_back(sidebar_rows::Place{{core::Location::Shared{}}, "shared", "users", b.text_of(core::text::shared)});

    const bool favorites_collapsed = in.collapsed->contains("favorites");
    b.rows.push_back(
        sidebar_rows::Header{"favorites", b.text_of(core::text::favorites), favorites_collapsed, can_add});
    if (!favorites_collapsed) {
        for (const core::SidebarItem* item : favorite_rows) {
            b.push_item("fav:" + item->path, *item, std::nullopt, favorite_icon(item->kind), 0, false);
        }
    }

    const bool locations_collapsed = in.collapsed->contains("locations");
    b.rows.push_back(sidebar_rows::Header{"locations", b.text_of(core::text::locations), locations_collapsed, false});
    if (!locations_collapsed) {
        if (in.places->home) {
            b.push_item("loc:" + in.places->home->path, *in.places->home, std::string(b.text_of(core::text::home)),
                        "house", 0, false);
        }
        for (const core::SidebarItem& volume : in.volumes) {
            const bool computer =
                volume.path == "/" || volume.name == core::ui_text(core::UiLanguage::Korean, core::text::computer);
            b.push_item("vol:" + volume.path, volume,
                        computer ? std::string(b.text_of(core::text::computer))
                                 : core::bridge_place_name(in.language, volume.path).value_or(volume.name),
                        "hard-drive", 0,
                        in.ejectable->contains(volume.path));
        }
        if (in.airdrop_available) b.rows.push_back(sidebar_rows::Action{"airdrop", "airplay", "AirDrop", false});
        b.rows.push_back(sidebar_rows::Action{"network", "network", b.text_of(core::text::network), true});
        b.rows.push_back(
            sidebar_rows::Place{{core::Location::Trash{}}, "trash", "trash-2", b.text_of(core::text::trash)});
    }

    const bool tags_collapsed = in.collapsed->contains("tags");
    b.rows.push_back(sidebar_rows::Header{"tags", b.text_of(core::text::tags), tags_collapsed, false});
    if (!tags_collapsed) {
        for (std::string_view name : color_tag_names) b.rows.push_back(sidebar_rows::Tag{std::string(name)});
        for (const std::string& name : in.custom_tags) b.rows.push_back(sidebar_rows::Tag{name});
    }
    return std::move(b.rows);
}

std::vector<std::string> sidebar_labels(std::span<const SidebarRow> rows, core::UiLanguage language) {
    std::vector<std::string> labels;
    labels.reserve(rows.size());
    for (const SidebarRow& row : rows) {
        labels.push_back(std::visit(
            [&](const auto& r) -> std::string {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, sidebar_rows::Header>) return std::string(r.title);
                if constexpr (std::is_same_v<R, sidebar_rows::Tag>) return core::color_label_text(language, r.name).value_or(r.name);
                if constexpr (std::is_same_v<R, sidebar_rows::Message>) return r.text;
                if constexpr (std::is_same_v<R, sidebar_rows::Place> || std::is_same_v<R, sidebar_rows::Item> ||
                              std::is_same_v<R, sidebar_rows::Action>) {
                    return std::string(r.label);
                }
            },
            row));
    }
    return labels;
}

std::vector<std::pair<std::string, bool>> sidebar_volume_rows(std::span<const SidebarRow> rows) {
    std::vector<std::pair<std::string, bool>> volumes;
    for (const SidebarRow& row : rows) {
        const auto* item = std::get_if<sidebar_rows::Item>(&row);
        if (item != nullptr && item->depth == 0 && item->key.starts_with("vol:")) volumes.emplace_back(item->path, item->ejectable);
    }
    return volumes;
}

} // namespace vorna::ui
