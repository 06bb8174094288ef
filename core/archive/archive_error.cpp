#include "core/archive/archive_error.h"

#include <array>

#include "core/text/os_error_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

// Catalog ids in the order of the kinds; Io has no catalog text.
constexpr std::array<TextId, 15> message_ids = {
    text::archive_task_cancelled,         text::archive_format_not_supported, text::archive_password_required,
    text::password_incorrect,             text::archive_encryption_unsupported, text::archive_size_limit_exceeded,
    text::archive_too_many_items,         text::archive_overlapping_paths,  text::archive_nothing_to_compress,
    text::item_not_found,                 text::archive_not_a_file,         text::unusable_name,
    text::archive_source_changed,         text::archive_unreadable,         text::archive_no_write_permission};

// The carried detail as the window shows it: a catalog row in `language`, any
// other text (the system's, a library's) as it is.
std::string detail_in(UiLanguage language, const FsError& detail) {
    if (detail.text_row) return error_text(language, detail);
    return detail.code != 0 ? detail.display_text() : detail.message;
}

// A bare kind keeps its description as its text, so that a carried text
// stays exactly what it was, an empty one included.
FsError carried(FsError error) {
    if (!error.text_row && error.code == 0 && error.message.empty()) error.message = error.display_text();
    return error;
}

} // namespace

ArchiveError ArchiveError::unreadable_because(TextId why) {
    return {.kind = Kind::Unreadable, .detail = text_error(ErrorKind::InvalidData, why)};
}

ArchiveError ArchiveError::unreadable_because(std::string why) {
    return {.kind = Kind::Unreadable, .detail = FsError::with_message(ErrorKind::InvalidData, why)};
}

ArchiveError ArchiveError::io(std::string message) {
    return {.kind = Kind::Io, .detail = FsError::with_message(ErrorKind::Other, message)};
}

ArchiveError ArchiveError::from_io(const FsError& error) {
    switch (error.kind) {
    case ErrorKind::NotFound: return of(Kind::NotFound);
    case ErrorKind::PermissionDenied: return of(Kind::NoWritePermission);
    default: return {.kind = Kind::Io, .detail = carried(error)};
    }
}

ArchiveError ArchiveError::unreadable(const FsError& error) { return {.kind = Kind::Unreadable, .detail = carried(error)}; }

ArchiveError ArchiveError::from_read_error(const FsError& error) {
    switch (error.kind) {
    case ErrorKind::InvalidData:
    case ErrorKind::UnexpectedEof: return unreadable(error);
    case ErrorKind::OutOfMemory: return of(Kind::SizeLimit);
    default: return from_io(error);
    }
}

ArchiveError ArchiveError::from_zip(const ZipError& error) {
    switch (error.kind) {
    case ZipError::Kind::Io: return from_io(error.error);
    case ZipError::Kind::UnsupportedArchive: return of(Kind::UnsupportedFormat);
    case ZipError::Kind::Invalid: break;
    }
    return unreadable(error.error);
}

ArchiveError ArchiveError::from_7z(const SevenZipError& error, bool password_given) {
    switch (error.kind) {
    case SevenZipError::Kind::Io: return from_io(error.error);
    case SevenZipError::Kind::MemoryLimit: return of(Kind::SizeLimit);
    case SevenZipError::Kind::PasswordRequired: return of(Kind::PasswordRequired);
    case SevenZipError::Kind::MaybeBadPassword:
        return of(password_given ? Kind::WrongPassword : Kind::PasswordRequired);
    case SevenZipError::Kind::Other: break;
    }
    return unreadable(error.error);
}

ArchiveError ArchiveError::from_rar(const RarError& error) {
    switch (error.kind) {
    case RarError::Kind::Io: return from_io(error.error);
    case RarError::Kind::NotRar: return of(Kind::UnsupportedFormat);
    case RarError::Kind::EncryptedData:
    case RarError::Kind::EncryptedHeaders: return of(Kind::EncryptedUnsupported);
    case RarError::Kind::LimitExceeded: return of(Kind::SizeLimit);
    case RarError::Kind::OtherUnsupported:
    case RarError::Kind::Other: break;
    }
    return unreadable(error.error);
}

std::string ArchiveError::message(UiLanguage language) const {
    if (kind == Kind::Io) return detail_in(language, detail);
    if (kind == Kind::InvalidName && detail.text_row) return detail_in(language, detail);
    const std::string_view catalog_text = ui_text(language, message_ids[static_cast<std::size_t>(kind)]);
    if (kind == Kind::Unreadable) return fill_placeholders(catalog_text, {{"why", detail_in(language, detail)}});
    return std::string(catalog_text);
}

bool ArchiveError::operator==(const ArchiveError& other) const {
    return kind == other.kind && detail.text_row == other.detail.text_row &&
           detail_in(UiLanguage::Korean, detail) == detail_in(UiLanguage::Korean, other.detail);
}

} // namespace vorna::core
