#include "core/menus/explorer_menus.h"

#include <algorithm>
#include <iterator>

#include "core/menus/command_payloads.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

constexpr std::uint8_t access_levels = 3;

// Appends entries to one menu in one language. Each entry is enabled as its
// action's rule says for the menu's facts, and left out where the rule of
// where it is offered says so.
class MenuBuilder {
  public:
    explicit MenuBuilder(UiLanguage language, const ActionFacts& facts = {}) : language_(language), facts_(facts) {}

    // The entry of an action under its own text.
    MenuBuilder& item(ContextCommand command) { return item(action_row(command.code).label, command); }
    MenuBuilder& item(TextId label, ContextCommand command) {
        left_out_ = !action_offered(command.code, facts_);
        if (left_out_) return *this;
        return labelled(std::string(ui_text(language_, label)), command);
    }
    MenuBuilder& labelled(std::string label, ContextCommand command) {
        items_.push_back({.label = {MenuLabel::Item, std::move(label)},
                          .command = command,
                          .enabled = action_enabled(command.code, facts_, command.first)});
        left_out_ = false;
        return *this;
    }
    MenuBuilder& header(TextId label) {
        items_.push_back({.label = {MenuLabel::Header, std::string(ui_text(language_, label))}});
        return *this;
    }
    MenuBuilder& separator() {
        items_.push_back({});
        return *this;
    }
    MenuBuilder& append(std::vector<ContextMenuItem> more) {
        std::ranges::move(more, std::back_inserter(items_));
        return *this;
    }
    // Flags of the entry added last; none when it was left out.
    MenuBuilder& checked(bool value = true) {
        if (!left_out_) items_.back().checked = value;
        return *this;
    }
    MenuBuilder& destructive() {
        if (!left_out_) items_.back().destructive = true;
        return *this;
    }
    MenuBuilder& favorite_toggle(bool is_favorite) {
        return is_favorite ? item(ContextCommand::RemoveFromFavorites)
                           : item(ContextCommand::AddToFavorites);
    }

    std::vector<ContextMenuItem> take() { return std::move(items_); }

  private:
    UiLanguage language_;
    ActionFacts facts_;
    std::vector<ContextMenuItem> items_;
    bool left_out_ = false; // the last item asked for was not offered
};

} // namespace

std::vector<ContextMenuItem> layout_menu_items(UiLanguage language, PaneLayout current) {
    MenuBuilder menu(language);
    for (std::uint8_t kind = PaneLayout::single; kind <= PaneLayout::grid; ++kind) {
        const PaneLayout layout(static_cast<PaneLayout::Kind>(kind));
        menu.labelled(layout.label(language), ContextCommand::set_layout(layout)).checked(layout == current);
    }
    return menu.take();
}

std::vector<ContextMenuItem> column_menu_items(UiLanguage language, std::span<const ColumnKind> visible) {
    MenuBuilder menu(language);
    for (std::uint8_t value = 0; value <= static_cast<std::uint8_t>(ColumnKind::tags); ++value) {
        const auto column = static_cast<ColumnKind>(value);
        // The name column is always shown.
        menu.item(column_title(column), ContextCommand::toggle_column(column))
            .checked(column == ColumnKind::name || std::ranges::find(visible, column) != visible.end());
    }
    return menu.take();
}

std::vector<ContextMenuItem> sidebar_folder_menu_items(UiLanguage language, const FolderMenuContext& context) {
    return MenuBuilder(language, {.is_home = context.is_home, .on_place = true})
        .item(ContextCommand::Open)
        .item(ContextCommand::OpenInNewTab)
        .separator()
        .favorite_toggle(context.is_favorite)
        .item(ContextCommand::CopyPath)
        .take();
}

std::vector<ContextMenuItem> new_item_menu_items(UiLanguage language, bool in_folder) {
    MenuBuilder menu(language, {.no_folder = !in_folder});
    menu.item(ContextCommand::NewFolder).header(text::documents);
    for (const ActionId document : ContextCommand::new_documents) menu.item(document);
    return menu.separator().item(ContextCommand::NewFromTemplate).take();
}

std::vector<ContextMenuItem> connect_menu_items(UiLanguage language) {
    return MenuBuilder(language).separator().item(ContextCommand::ConnectToServer).take();
}

std::vector<ContextMenuItem> folder_menu_items(UiLanguage language, const FolderMenuContext& context) {
    MenuBuilder menu(language,
                     {.can_paste = context.can_paste, .is_home = context.is_home, .no_folder = context.no_folder});
    if (context.no_folder) {
        return menu.item(ContextCommand::Reload).append(connect_menu_items(language)).take();
    }
    return menu.header(text::new_item)
        .append(new_item_menu_items(language, true))
        .separator()
        .item(ContextCommand::PasteItems)
        .favorite_toggle(context.is_favorite)
        .item(ContextCommand::ShowFileShelf)
        .item(ContextCommand::Reload)
        .append(connect_menu_items(language))
        .take();
}

std::vector<ContextMenuItem> folder_menu_with_workspaces(UiLanguage language, const FolderMenuContext& context,
                                                         std::span<const std::pair<std::uint64_t, std::string>> saved) {
    MenuBuilder menu(language);
    menu.append(folder_menu_items(language, context))
        .separator()
        .item(ContextCommand::SaveWorkspace);
    if (saved.empty()) return menu.take();
    menu.header(text::saved_workspaces);
    for (const auto& [id, name] : saved)
        menu.labelled(name, ContextCommand::open_saved_workspace(id));
    menu.header(text::delete_workspace);
    const std::string_view delete_named = ui_text(language, text::delete_named_workspace);
    for (const auto& [id, name] : saved) {
        menu.labelled(fill_placeholders(delete_named, {{"name", name}}), ContextCommand::delete_saved_workspace(id))
            .destructive();
    }
    return menu.take();
}

std::vector<ContextMenuItem> permission_menu_items(UiLanguage language, std::uint8_t access_class,
                                                   std::uint8_t current) {
    MenuBuilder menu(language);
    for (std::uint8_t level = 0; level < access_levels; ++level) {
        // Read only and no access follow read and write.
        menu.item(permission_level_text(level), ContextCommand::set_permission(access_class, level))
            .checked(level == current);
    }
    return menu.take();
}

std::uint8_t permission_level(std::optional<std::uint32_t> mode, std::uint8_t access_class) {
    if (!mode || access_class > 2) return 2;
    // Owner bits are 0700, group 0070, others 0007.
    const unsigned shift = 3u * (2u - access_class);
    if (*mode & (02u << shift)) return 0;
    if (*mode & (04u << shift)) return 1;
    return 2;
}

std::vector<ContextMenuItem> tab_menu_items(UiLanguage language, std::uint64_t tabs, std::uint64_t index) {
    return MenuBuilder(language, {.tabs = tabs, .tab = index})
        .item(ContextCommand::CloseTab)
        .item(ContextCommand::CloseOtherTabs)
        .item(ContextCommand::CloseTabsToRight)
        .take();
}

std::vector<ContextMenuItem> item_menu_items(UiLanguage language, const ItemMenuContext& context) {
    const bool one_file = context.count == 1 && !context.is_folder;

    MenuBuilder menu(language, context);
    menu.item(ContextCommand::Open);
    if (context.is_archive) menu.item(ContextCommand::BrowseArchive);
    menu.item(ContextCommand::AddToShelf);
    if (context.is_folder) {
        menu.item(ContextCommand::OpenInNewTab)
            .item(ContextCommand::PasteIntoFolder)
            .favorite_toggle(context.is_favorite);
    }
    if (context.in_trash) {
        menu.separator()
            .item(ContextCommand::RestoreFromTrash)
            .item(ContextCommand::DeleteFromTrash)
            .destructive()
            .separator();
    } else {
        menu.separator().item(ContextCommand::MoveToTrash).separator();
    }
    menu.item(ContextCommand::AddTags);
    if (one_file) menu.item(ContextCommand::FindSimilarFiles).item(ContextCommand::SuggestTags);
    menu.item(ContextCommand::GetInfo).item(ContextCommand::Rename);
    const TextId compress = context.count != 1  ? text::compress_selection
                            : context.is_folder ? text::compress_folder
                                                : text::compress_file;
    menu.item(compress, ContextCommand::Compress);
    if (context.is_archive) menu.item(ContextCommand::ExtractHere).item(ContextCommand::ExtractToFolder);
    menu.item(ContextCommand::Duplicate).item(ContextCommand::MakeAlias).item(ContextCommand::QuickLook);
    if (context.offer_cut) menu.item(ContextCommand::CutFiles);
    menu.item(ContextCommand::CopyFiles)
        .separator()
        .item(ContextCommand::Share)
        .separator()
        .header(text::quick_actions)
        .item(ContextCommand::CopyPath);
    if (context.is_folder) menu.item(ContextCommand::CustomizeFolder).item(ContextCommand::OpenInTerminal);
    if (context.no_folder) menu.item(ContextCommand::ShowInFolder);
    return menu.take();
}

} // namespace vorna::core
