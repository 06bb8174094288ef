// Why an item of a transfer failed, or what a notice about it says, in a form
// that is rendered later in the user's language.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "core/batch_rename/rename_outcome.h"
#include "core/fs/fs_error.h"
#include "core/text/localized_message.h"

namespace vorna::core {

namespace transfer_issue {
struct FolderIntoItself { bool operator==(const FolderIntoItself&) const = default; }; // 415
struct NameInUse { bool operator==(const NameInUse&) const = default; };               // 409
struct CopyNotVerified { bool operator==(const CopyNotVerified&) const = default; };   // 416
struct NotFound { bool operator==(const NotFound&) const = default; };                 // 417
struct ItemReplaced { bool operator==(const ItemReplaced&) const = default; };         // 418
struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
};
} // namespace transfer_issue

struct TransferIssue {
    std::variant<transfer_issue::FolderIntoItself, transfer_issue::NameInUse, transfer_issue::CopyNotVerified,
                 transfer_issue::NotFound, transfer_issue::ItemReplaced, RenameOutcome, LocalizedMessage,
                 transfer_issue::Text>
        value;

    std::string render(UiLanguage language) const;
    bool operator==(const TransferIssue&) const = default;
};

inline TransferIssue issue(auto variant) { return TransferIssue{std::move(variant)}; }

// NotFound gives not found, AlreadyExists name in use, anything else its text.
TransferIssue issue_from_io_error(const FsError& error);

// Why an item's copy could not begin: a destination that takes no new items
// says so; any other failure is the recovery record's.
TransferIssue issue_from_guard_error(const FsError& error);

} // namespace vorna::core
