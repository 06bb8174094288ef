#include "core/screen/screen_command.h"

namespace vorna::core {

template <typename Command>
    requires base::is_variant_alternative<Command, ScreenCommand::Value>
ScreenCommand::ScreenCommand(Command command) : value(std::in_place_type<Command>, std::move(command)) {}

ScreenCommand::ScreenCommand(const ScreenCommand&) = default;
ScreenCommand::ScreenCommand(ScreenCommand&&) noexcept = default;
ScreenCommand& ScreenCommand::operator=(const ScreenCommand&) = default;
ScreenCommand& ScreenCommand::operator=(ScreenCommand&&) noexcept = default;
ScreenCommand::~ScreenCommand() = default;

// Every command type, so the constructor above is compiled here once.
template ScreenCommand::ScreenCommand(ScreenCommand::Navigate);
template ScreenCommand::ScreenCommand(ScreenCommand::RevealPath);
template ScreenCommand::ScreenCommand(ScreenCommand::GoBack);
template ScreenCommand::ScreenCommand(ScreenCommand::GoForward);
template ScreenCommand::ScreenCommand(ScreenCommand::GoUp);
template ScreenCommand::ScreenCommand(ScreenCommand::Refresh);
template ScreenCommand::ScreenCommand(ScreenCommand::ListingLoaded);
template ScreenCommand::ScreenCommand(ScreenCommand::ListingFailed);
template ScreenCommand::ScreenCommand(ScreenCommand::ChildrenLoaded);
template ScreenCommand::ScreenCommand(ScreenCommand::SelectRow);
template ScreenCommand::ScreenCommand(ScreenCommand::ActivateRow);
template ScreenCommand::ScreenCommand(ScreenCommand::KeyPressed);
template ScreenCommand::ScreenCommand(ScreenCommand::SortBy);
template ScreenCommand::ScreenCommand(ScreenCommand::SetViewMode);
template ScreenCommand::ScreenCommand(ScreenCommand::SetTileSize);
template ScreenCommand::ScreenCommand(ScreenCommand::SetGrouping);
template ScreenCommand::ScreenCommand(ScreenCommand::SetFilterText);
template ScreenCommand::ScreenCommand(ScreenCommand::SetKindFilter);
template ScreenCommand::ScreenCommand(ScreenCommand::ToggleHidden);
template ScreenCommand::ScreenCommand(ScreenCommand::ToggleExpanded);
template ScreenCommand::ScreenCommand(ScreenCommand::NewTab);
template ScreenCommand::ScreenCommand(ScreenCommand::DuplicateTab);
template ScreenCommand::ScreenCommand(ScreenCommand::CloseTab);
template ScreenCommand::ScreenCommand(ScreenCommand::CloseOtherTabs);
template ScreenCommand::ScreenCommand(ScreenCommand::CloseTabsToRight);
template ScreenCommand::ScreenCommand(ScreenCommand::ActivateTab);
template ScreenCommand::ScreenCommand(ScreenCommand::CycleTab);
template ScreenCommand::ScreenCommand(ScreenCommand::SetLayout);
template ScreenCommand::ScreenCommand(ScreenCommand::FocusNextPane);
template ScreenCommand::ScreenCommand(ScreenCommand::FocusPane);
template ScreenCommand::ScreenCommand(ScreenCommand::OpenSavedWorkspace);
template ScreenCommand::ScreenCommand(ScreenCommand::ToggleSharedView);
template ScreenCommand::ScreenCommand(ScreenCommand::ToggleColumn);
template ScreenCommand::ScreenCommand(ScreenCommand::SetColumnWidth);
template ScreenCommand::ScreenCommand(ScreenCommand::MoveColumn);
template ScreenCommand::ScreenCommand(ScreenCommand::BeginRename);
template ScreenCommand::ScreenCommand(ScreenCommand::SetRenameText);
template ScreenCommand::ScreenCommand(ScreenCommand::CommitRename);
template ScreenCommand::ScreenCommand(ScreenCommand::CancelRename);
template ScreenCommand::ScreenCommand(ScreenCommand::Copy);
template ScreenCommand::ScreenCommand(ScreenCommand::Cut);
template ScreenCommand::ScreenCommand(ScreenCommand::SetClipboard);
template ScreenCommand::ScreenCommand(ScreenCommand::Paste);
template ScreenCommand::ScreenCommand(ScreenCommand::DeleteSelection);
template ScreenCommand::ScreenCommand(ScreenCommand::Undo);
template ScreenCommand::ScreenCommand(ScreenCommand::TransferItems);
template ScreenCommand::ScreenCommand(ScreenCommand::OperationFinished);
template ScreenCommand::ScreenCommand(ScreenCommand::FoldersChanged);

} // namespace vorna::core
