#include "core/text/os_error_text.h"

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace vorna::core {

namespace {

std::optional<TextId> sentence_of(int code) {
    switch (code) {
    case ENOSPC: return text::os_error_no_space;
    case EACCES:
    case EPERM: return text::os_error_permission_denied;
    case ENOENT: return text::os_error_not_found;
    case EROFS: return text::os_error_read_only;
    case EBUSY:
    case ETXTBSY: return text::os_error_busy;
    case ENAMETOOLONG: return text::os_error_name_too_long;
    case ENOTSUP: return text::os_error_not_supported;
    case EDQUOT: return text::os_error_quota;
    case EIO: return text::os_error_input_output;
    default: return std::nullopt;
    }
}

std::string system_text(int code) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

} // namespace

std::string with_os_errors_in_language(UiLanguage language, std::string_view text) {
    static constexpr std::string_view marker = " (os error ";
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        std::size_t end = at + marker.size();
        int code = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && code < 100000) {
            code = code * 10 + (text[end++] - '0');
        }
        if (end == at + marker.size() || end >= text.size() || text[end] != ')') continue;
        const std::optional<TextId> sentence = sentence_of(code);
        if (!sentence) continue;
        const std::string system = system_text(code);
        if (at < copied + system.size() || text.substr(at - system.size(), system.size()) != system) continue;
        out.append(text.substr(copied, at - system.size() - copied));
        out.append(ui_text(language, *sentence));
        out.append(" (").append(system).append(", os error ").append(std::to_string(code)).append(")");
        copied = end + 1;
    }
    out.append(text.substr(copied));
    return out;
}

namespace {

// The row filled in `language`; the message (as logs keep it) names the inner
// failures by their own messages, the window by their texts in its language.
std::string row_text(UiLanguage language, const base::OsError& error, bool as_message) {
    std::vector<std::string> inner;
    inner.reserve(error.text_errors.size());
    for (const auto& [name, failure] : error.text_errors)
        inner.push_back(as_message ? failure.display_text() : error_text(language, failure));
    std::vector<PlaceholderArg> args;
    args.reserve(error.text_values.size() + inner.size());
    for (const auto& [name, value] : error.text_values) args.push_back({name, value});
    for (std::size_t i = 0; i < inner.size(); ++i) args.push_back({error.text_errors[i].first, inner[i]});
    return fill_placeholders(ui_text(language, *error.text_row), args);
}

} // namespace

base::OsError text_error(base::ErrorKind kind, TextId row, std::vector<std::pair<std::string, std::string>> values,
                         std::vector<std::pair<std::string, base::OsError>> errors) {
    base::OsError error{.kind = kind};
    error.text_row = row;
    error.text_values = std::move(values);
    error.text_errors = std::move(errors);
    error.message = row_text(UiLanguage::Korean, error, true);
    return error;
}

base::OsError invalid_name_error(std::string_view name) {
    return text_error(base::ErrorKind::InvalidInput, text::invalid_name, {{"name", std::string(name)}});
}

TextId error_kind_text(base::ErrorKind kind) {
    using enum base::ErrorKind;
    switch (kind) {
    case NotFound: return text::os_error_not_found;
    case PermissionDenied: return text::os_error_permission_denied;
    case AlreadyExists: return text::error_kind_already_exists;
    case InvalidInput: return text::error_kind_invalid_input;
    case InvalidData: return text::error_kind_invalid_data;
    case NotADirectory: return text::error_kind_not_a_folder;
    case IsADirectory: return text::error_kind_is_a_folder;
    case DirectoryNotEmpty: return text::error_kind_folder_not_empty;
    case CrossesDevices: return text::error_kind_crosses_devices;
    case Unsupported: return text::os_error_not_supported;
    case WriteZero: return text::error_kind_write_zero;
    case Interrupted: return text::error_kind_interrupted;
    case ReadOnlyFilesystem: return text::os_error_read_only;
    case FilesystemLoop: return text::error_kind_link_loop;
    case StorageFull: return text::os_error_no_space;
    case UnexpectedEof: return text::error_kind_unexpected_end;
    case OutOfMemory: return text::error_kind_out_of_memory;
    case Other: return text::error_kind_other;
    }
    return text::error_kind_other;
}

std::string error_text(UiLanguage language, const base::OsError& error) {
    if (error.text_row) return row_text(language, error, false);
    // A bare kind has only the kind's English description as its text.
    if (error.message.empty() && error.code == 0) return std::string(ui_text(language, error_kind_text(error.kind)));
    return with_os_errors_in_language(language, error.display_text());
}

} // namespace vorna::core
