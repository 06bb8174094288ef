// The section model and the colour tags as plain values.
#include <gtest/gtest.h>

#include "core/stores/tag_names.h"
#include "ui/sidebar/sidebar_sections.h"
#include "ui/sidebar/tag_colors.h"

namespace vorna::ui {
namespace {

using core::SidebarItem;
using core::UiLanguage;

// The inputs of one model, with everything empty and every section open.
struct Model {
    SidebarPlaces places{.places = {}, .home = SidebarItem{"홈", "/home/u", "home"}};
    std::vector<SidebarItem> favorites;
    std::vector<SidebarItem> volumes;
    std::set<std::string> ejectable;
    std::vector<std::string> tags;
    std::set<std::string> collapsed;
    std::map<std::string, std::string> expanded;
    std::map<std::string, SidebarListing> children;
    core::Location location{core::Location::Folder{"/home/u"}};
    UiLanguage language = UiLanguage::English;

    std::vector<SidebarRow> rows() const {
        return sidebar_sections({.language = language,
                                 .places = &places,
                                 .favorites = favorites,
                                 .volumes = volumes,
                                 .ejectable = &ejectable,
                                 .custom_tags = tags,
                                 .collapsed = &collapsed,
                                 .expanded = &expanded,
                                 .children = &children,
                                 .airdrop_available = false,
                                 .location = &location});
    }
    std::vector<std::string> labels() const { return sidebar_labels(rows(), language); }
};

const std::vector<std::string> color_labels = {"Gray", "Green", "Purple", "Blue", "Yellow", "Red", "Orange"};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const sidebar_rows::Header& header(const std::vector<SidebarRow>& rows, std::string_view id) {
    for (const SidebarRow& row : rows) {
        if (const auto* h = std::get_if<sidebar_rows::Header>(&row); h != nullptr && h->id == id) return *h;
    }
    throw std::runtime_error("no header");
}

TEST(SidebarSections, RowsFollowTheWindowsPlacesAndSettings) {
    const std::vector<std::string> bare = concat(
        {"Recents", "Shared", "Favorites", "Locations", "Home", "Network", "Trash", "Tags"}, color_labels);
    struct Case {
        const char* name;
        std::function<void(Model&)> set_up;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"bare", [](Model&) {}, bare},
        {"no home", [](Model& m) { m.places.home.reset(); },
         concat({"Recents", "Shared", "Favorites", "Locations", "Network", "Trash", "Tags"}, color_labels)},
        {"collapsed sections keep their headers",
         [](Model& m) {
             m.favorites = {{"a", "/a", "folder"}};
             m.collapsed = {"favorites", "tags"};
         },
         {"Recents", "Shared", "Favorites", "Locations", "Home", "Network", "Trash", "Tags"}},
        {"a home favourite is not listed; Applications comes first",
         [](Model& m) {
             m.places.places = {{"응용 프로그램", "/Applications", "apps"}};
             m.favorites = {{"홈", "/home/u", "home"}, {"w", "/w", "folder"}};
         },
         concat({"Recents", "Shared", "Favorites", "Applications", "w", "Locations", "Home", "Network", "Trash", "Tags"},
                color_labels)},
        {"standard folder names follow the language; other names stay",
         [](Model& m) {
             m.favorites = {{"문서", "/home/u/Documents", "documents"}, {"Docs", "/x/Documents", "folder"}};
             m.collapsed = {"locations", "tags"};
         },
         {"Recents", "Shared", "Favorites", "Documents", "Docs", "Locations", "Tags"}},
        {"the same in German",
         [](Model& m) {
             m.favorites = {{"문서", "/home/u/Documents", "documents"}};
             m.collapsed = {"locations", "tags"};
             m.language = UiLanguage::German;
         },
         {"Zuletzt verwendet", "Geteilt", "Favoriten", "Dokumente", "Orte", "Tags"}},
        {"the root and the Korean name are Computer",
         [](Model& m) {
             m.volumes = {{"/", "/", "drive"}, {"컴퓨터", "/mnt/c", "drive"}, {"USB", "/media/u/USB", "drive"}};
             m.collapsed = {"favorites", "tags"};
             m.language = UiLanguage::German;
         },
         {"Zuletzt verwendet", "Geteilt", "Favoriten", "Orte", "Home", "Computer", "Computer", "USB",
          "Netzwerk", "Papierkorb", "Tags"}},
        {"colour tags, then the custom ones in order",
         [](Model& m) {
             m.tags = {"zeta", "alpha"};
             m.collapsed = {"favorites", "locations"};
         },
         concat(concat({"Recents", "Shared", "Favorites", "Locations", "Tags"}, color_labels), {"zeta", "alpha"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        c.set_up(model);
        EXPECT_EQ(model.labels(), c.expected);
    }
}

TEST(SidebarSections, CanAddOnlyForAFolderThatIsNoFavoriteRowNorTheHome) {
    struct Case {
        core::Location location;
        bool can_add;
    };
    const Case cases[] = {
        // The home's row stands under Locations whatever the favourites hold:
        // adding it would change nothing shown.
        {{core::Location::Folder{"/home/u"}}, false},
        {{core::Location::Folder{"/home/u/"}}, false},
        {{core::Location::Folder{"/w/"}}, false},
        {{core::Location::Folder{"/elsewhere"}}, true},
        {{core::Location::Trash{}}, false},
        {{core::Location::Recent{}}, false},
        {{core::Location::Tag{"빨간색"}}, false},
    };
    for (const Case& c : cases) {
        Model model;
        model.favorites = {{"홈", "/home/u", "home"}, {"w", "/w", "folder"}};
        model.location = c.location;
        EXPECT_EQ(header(model.rows(), "favorites").can_add, c.can_add) << c.location.place.index();
    }
}

TEST(SidebarSections, ExpandedBranchesNestWithChainedKeysAndShowTheirState) {
    Model model;
    model.favorites = {{"a", "/a", "folder"}};
    model.collapsed = {"locations", "tags"};
    model.expanded = {{"fav:/a", "/a"}, {"fav:/a>/a/b", "/a/b"}, {"fav:/a>/a/b>/a/b/c", "/a/b/c"}};
    model.children["/a"] = {SidebarListing::State::listed, {{"b", "/a/b", "folder"}, {"z", "/a/z", "folder"}}};
    model.children["/a/b"] = {SidebarListing::State::listed, {{"c", "/a/b/c", "folder"}}};
    model.children["/a/b/c"] = {SidebarListing::State::failed, {}};
    const std::vector<SidebarRow> rows = model.rows();
    std::vector<std::pair<std::string, unsigned>> items;
    for (const SidebarRow& row : rows) {
        if (const auto* item = std::get_if<sidebar_rows::Item>(&row)) items.emplace_back(item->key, item->depth);
        if (const auto* message = std::get_if<sidebar_rows::Message>(&row)) items.emplace_back(message->text, message->depth);
    }
    const std::vector<std::pair<std::string, unsigned>> expected = {
        {"fav:/a", 0}, {"fav:/a>/a/b", 1}, {"fav:/a>/a/b>/a/b/c", 2}, {"The folder could not be read.", 3}, {"fav:/a>/a/z", 1}};
    EXPECT_EQ(items, expected);

    // A listing under way shows nothing yet.
    model.children["/a/b/c"] = {};
    EXPECT_EQ(model.labels().size(), sidebar_labels(rows, model.language).size() - 1);
}

TEST(SidebarSections, VolumeRowsTellWhichCanBeEjected) {
    Model model;
    model.volumes = {{"/", "/", "drive"}, {"USB", "/media/u/USB", "drive"}};
    model.ejectable = {"/media/u/USB"};
    const std::vector<std::pair<std::string, bool>> expected = {{"/", false}, {"/media/u/USB", true}};
    EXPECT_EQ(sidebar_volume_rows(model.rows()), expected);
}

TEST(TagColors, ColorNamesInEitherFormAndNothingElse) {
    struct Case {
        std::string_view name;
        bool dark;
        std::optional<std::uint32_t> color;
    };
    const Case cases[] = {
        {"RED", false, 0xFF3B30},   {" red\t", false, 0xFF3B30}, {"빨간색", false, 0xFF3B30},
        {" 빨간색", false, std::nullopt}, {"project", false, std::nullopt},
        {"파란색", true, 0x0A84FF}, {"파란색", false, 0x007AFF}, {"Gray", true, 0x98989D},
    };
    for (const Case& c : cases) {
        const std::optional<uikit::Rgba> color = tag_color(c.name, c.dark);
        EXPECT_EQ(color, c.color ? std::optional(uikit::rgb_hex(*c.color)) : std::nullopt) << c.name;
    }
    EXPECT_EQ(core::color_label_text(UiLanguage::French, "빨간색"), "Rouge");
    EXPECT_EQ(core::color_label_text(UiLanguage::German, "보라색"), "Violett") << "one word for a colour everywhere";
}

} // namespace
} // namespace vorna::ui
