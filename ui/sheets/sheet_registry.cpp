#include "ui/sheets/sheet_registry.h"

#include <array>

#include "ui/sheets/archive_password_sheet.h"
#include "ui/sheets/archive_progress_sheet.h"
#include "ui/sheets/archive_sheet.h"
#include "ui/sheets/cleanup_sheet.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/sheets/compress_sheet.h"
#include "ui/sheets/conflict_sheet.h"
#include "ui/sheets/connect_server_sheet.h"
#include "ui/sheets/delete_sheet.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/sheets/file_manager_sheet.h"
#include "ui/sheets/file_shelf_sheet.h"
#include "ui/sheets/folder_color_sheet.h"
#include "ui/sheets/index_settings_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/network_sheet.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/quick_look_sheet.h"
#include "ui/sheets/rename_sheet.h"
#include "ui/sheets/save_workspace_sheet.h"
#include "ui/sheets/similar_files_sheet.h"
#include "ui/sheets/tags_sheet.h"
#include "ui/sheets/transfers_sheet.h"
#include "ui/sheets/type_path_sheet.h"

namespace vorna::ui {

namespace {

template <class S>
constexpr RegisteredSheet registered() {
    return {S::name, [] { return Sheet{S{}}; }};
}

// One line a kind.
constexpr std::array sheets = {
    registered<sheet::NewFolder>(),
    registered<sheet::SaveWorkspace>(),
    registered<sheet::Rename>(),
    registered<sheet::NameConflict>(),
    registered<sheet::Message>(),
    registered<sheet::Tags>(),
    registered<sheet::DeletePermanently>(),
    registered<sheet::EmptyTrash>(),
    registered<sheet::MoveWithoutTrash>(),
    registered<sheet::ConnectToServer>(),
    registered<sheet::NetworkComputers>(),
    registered<sheet::Compress>(),
    registered<sheet::ArchivePassword>(),
    registered<sheet::Archive>(),
    registered<sheet::ArchiveProgress>(),
    registered<sheet::CompareSync>(),
    registered<sheet::Cleanup>(),
    registered<sheet::Transfers>(),
    registered<sheet::SimilarFiles>(),
    registered<sheet::QuickLook>(),
    registered<sheet::FileShelf>(),
    registered<sheet::CustomizeFolder>(),
    registered<sheet::DownloadOffer>(),
    registered<sheet::IndexSettings>(),
    registered<sheet::Confirm>(),
    registered<sheet::TypePath>(),
};

} // namespace

std::span<const RegisteredSheet> registered_sheets() { return sheets; }

} // namespace vorna::ui
