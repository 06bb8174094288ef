#include "core/transfers/transfer_issue.h"

#include <type_traits>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

std::string TransferIssue::render(UiLanguage language) const {
    return std::visit(
        [&](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, transfer_issue::FolderIntoItself>) return std::string(ui_text(language, 415));
            else if constexpr (std::is_same_v<V, transfer_issue::NameInUse>) return std::string(ui_text(language, 409));
            else if constexpr (std::is_same_v<V, transfer_issue::CopyNotVerified>) return std::string(ui_text(language, 416));
            else if constexpr (std::is_same_v<V, transfer_issue::NotFound>) return std::string(ui_text(language, 417));
            else if constexpr (std::is_same_v<V, transfer_issue::ItemReplaced>) return std::string(ui_text(language, 418));
            else if constexpr (std::is_same_v<V, RenameOutcome> || std::is_same_v<V, LocalizedMessage>) {
                return v.render(language);
            }
            else return v.text;
        },
        value);
}

TransferIssue issue_from_io_error(const FsError& error) {
    if (error.kind == ErrorKind::NotFound) return issue(transfer_issue::NotFound{});
    if (error.kind == ErrorKind::AlreadyExists) return issue(transfer_issue::NameInUse{});
    if (error.text_row) return issue(failure_message(error));
    return issue(transfer_issue::Text{error.display_text()});
}

TransferIssue issue_from_guard_error(const FsError& error) {
    if (error.text_row == text::destination_folder_not_writable) return issue(failure_message(error));
    return issue(LocalizedMessage(420).with_failure("error", error));
}

} // namespace vorna::core
