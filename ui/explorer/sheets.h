// The one modal sheet of an explorer window. The variant's index is the
// sheet's number; variants without payload keep their state in the view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/transfers/file_operation.h"

namespace vorna::ui {

namespace sheet {
struct NewFolder {};
struct SaveWorkspace {};
struct Rename {
    std::vector<std::string> paths; // one: a rename; several: a batch rename
};
struct NameConflict {
    std::vector<std::string> names; // the clashing sources
    core::FileOperation operation;  // held until the user answers
};
struct Message {
    std::string title;
    std::string detail;
};
struct Tags {
    std::vector<std::string> paths;
};
struct DeletePermanently {
    std::vector<std::string> paths;
};
struct EmptyTrash {};
struct ConnectToServer {};
struct NetworkComputers {};
struct Compress {
    std::vector<std::string> paths;
    std::string folder;
};
struct ArchivePassword {
    bool refused = false;
};
struct Archive {};
struct ArchiveProgress {};
struct CompareSync {};
struct Cleanup {};
struct Transfers {};
struct SimilarFiles {
    std::string title;
    std::string message;
};
struct QuickLook {
    std::string path;
};
struct FileShelf {};
struct CustomizeFolder {};
struct DownloadOffer {};
struct IndexSettings {};
struct Confirm {};
} // namespace sheet

struct Sheet {
    std::variant<sheet::NewFolder, sheet::SaveWorkspace, sheet::Rename, sheet::NameConflict, sheet::Message,
                 sheet::Tags, sheet::DeletePermanently, sheet::EmptyTrash, sheet::ConnectToServer,
                 sheet::NetworkComputers, sheet::Compress, sheet::ArchivePassword, sheet::Archive,
                 sheet::ArchiveProgress, sheet::CompareSync, sheet::Cleanup, sheet::Transfers, sheet::SimilarFiles,
                 sheet::QuickLook, sheet::FileShelf, sheet::CustomizeFolder, sheet::DownloadOffer,
                 sheet::IndexSettings, sheet::Confirm>
        value;

    std::size_t number() const { return value.index(); }
    template <class S>
    bool is() const {
        return std::holds_alternative<S>(value);
    }
};

} // namespace vorna::ui
