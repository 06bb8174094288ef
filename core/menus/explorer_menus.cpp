#include "core/menus/explorer_menus.h"

#include <algorithm>
#include <iterator>

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

constexpr std::uint8_t new_document_kinds = 6;
constexpr std::uint8_t access_levels = 3;

// Appends entries to one menu in one language.
class MenuBuilder {
  public:
    explicit MenuBuilder(UiLanguage language) : language_(language) {}

    // The entry of an action under its own text.
    MenuBuilder& item(ContextCommand command, bool enabled = true) {
        return item(action_row(command.code).label, command, enabled);
    }
    MenuBuilder& item(TextId label, ContextCommand command, bool enabled = true) {
        return labelled(std::string(ui_text(language_, label)), command, enabled);
    }
    MenuBuilder& labelled(std::string label, ContextCommand command, bool enabled = true) {
        items_.push_back({.label = {MenuLabel::Item, std::move(label)}, .command = command, .enabled = enabled});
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
    // Flags of the entry added last.
    MenuBuilder& checked(bool value = true) {
        items_.back().checked = value;
        return *this;
    }
    MenuBuilder& destructive() {
        items_.back().destructive = true;
        return *this;
    }
    MenuBuilder& favorite_toggle(bool is_favorite) {
        return is_favorite ? item(ContextCommand::RemoveFromFavorites)
                           : item(ContextCommand::AddToFavorites);
    }

    std::vector<ContextMenuItem> take() { return std::move(items_); }

  private:
    UiLanguage language_;
    std::vector<ContextMenuItem> items_;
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
        // The name column cannot be hidden.
        const bool is_name = column == ColumnKind::name;
        // The column titles follow the name column's in column order.
        menu.item(text::name_column + value, ContextCommand::toggle_column(column), !is_name)
            .checked(is_name || std::ranges::find(visible, column) != visible.end());
    }
    return menu.take();
}

std::vector<ContextMenuItem> sidebar_folder_menu_items(UiLanguage language, bool is_favorite) {
    return MenuBuilder(language)
        .item(ContextCommand::Open)
        .item(ContextCommand::OpenInNewTab)
        .separator()
        .favorite_toggle(is_favorite)
        .item(ContextCommand::CopyPath)
        .take();
}

std::vector<ContextMenuItem> new_item_menu_items(UiLanguage language, bool enabled) {
    MenuBuilder menu(language);
    menu.item(ContextCommand::NewFolder, enabled).header(text::documents);
    for (std::uint8_t kind = 0; kind < new_document_kinds; ++kind) {
        menu.item(ContextCommand::new_document(kind), enabled);
    }
    return menu.separator().item(ContextCommand::NewFromTemplate, enabled).take();
}

std::vector<ContextMenuItem> connect_menu_items(UiLanguage language) {
    return MenuBuilder(language).separator().item(ContextCommand::ConnectToServer).take();
}

std::vector<ContextMenuItem> folder_menu_items(UiLanguage language, const FolderMenuContext& context) {
    MenuBuilder menu(language);
    if (context.no_folder) {
        return menu.item(ContextCommand::Reload).append(connect_menu_items(language)).take();
    }
    return menu.header(text::new_item)
        .append(new_item_menu_items(language, true))
        .separator()
        .item(ContextCommand::PasteItems, context.can_paste)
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
        menu.item(text::read_and_write + level, ContextCommand::set_permission(access_class, level))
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
    const bool several = tabs >= 2;
    // Written so that an index at the top of the range cannot wrap round.
    const bool tabs_to_right = tabs > 0 && index < tabs - 1;
    return MenuBuilder(language)
        .item(ContextCommand::CloseTab, several)
        .item(ContextCommand::CloseOtherTabs, several)
        .item(ContextCommand::CloseTabsToRight, tabs_to_right)
        .take();
}

std::vector<ContextMenuItem> item_menu_items(UiLanguage language, const ItemMenuContext& context) {
    const bool rootless = !context.has_root;
    // Items that are a root, or that are not shown in a folder, cannot be
    // moved, renamed or written beside.
    const bool changeable = rootless && !context.no_folder;
    const bool one_file = context.count == 1 && !context.is_folder;
    const bool archive_free = !context.archive_busy;

    MenuBuilder menu(language);
    menu.item(ContextCommand::Open);
    if (context.is_archive) menu.item(ContextCommand::BrowseArchive);
    menu.item(ContextCommand::AddToShelf, rootless);
    if (context.is_folder) {
        menu.item(ContextCommand::OpenInNewTab)
            .item(ContextCommand::PasteIntoFolder, context.can_paste && !context.no_folder)
            .favorite_toggle(context.is_favorite);
    }
    if (context.in_trash) {
        menu.separator()
            .item(ContextCommand::RestoreFromTrash)
            .item(ContextCommand::DeleteFromTrash)
            .destructive()
            .separator();
    } else {
        menu.separator().item(ContextCommand::MoveToTrash, changeable).separator();
    }
    menu.item(ContextCommand::AddTags, rootless);
    if (one_file) {
        menu.item(ContextCommand::FindSimilarFiles)
            .item(ContextCommand::SuggestTags, rootless);
    }
    menu.item(ContextCommand::GetInfo).item(ContextCommand::Rename, changeable);
    const TextId compress = context.count != 1  ? text::compress_selection
                            : context.is_folder ? text::compress_folder
                                                : text::compress_file;
    menu.item(compress, ContextCommand::Compress, changeable && archive_free);
    if (context.is_archive) {
        menu.item(ContextCommand::ExtractHere, changeable && archive_free)
            .item(ContextCommand::ExtractToFolder, archive_free);
    }
    menu.item(ContextCommand::Duplicate, changeable)
        .item(ContextCommand::MakeAlias, changeable)
        .item(ContextCommand::QuickLook);
    if (context.offer_cut) menu.item(ContextCommand::CutFiles, changeable);
    menu.item(ContextCommand::CopyFiles)
        .separator()
        .item(ContextCommand::Share, rootless)
        .separator()
        .header(text::quick_actions)
        .item(ContextCommand::CopyPath);
    if (context.is_folder) {
        menu.item(ContextCommand::CustomizeFolder, !context.no_folder)
            .item(ContextCommand::OpenInTerminal, !context.no_folder);
    }
    if (context.no_folder) menu.item(ContextCommand::ShowInFolder);
    return menu.take();
}

} // namespace vorna::core
