#include "core/archive/archive_error.h"

#include <array>

#include "core/text/placeholders.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

// Catalog ids in the order of the kinds; Io has no catalog text.
constexpr std::array<TextId, 15> message_ids = {461, 462, 463, 288, 464, 465, 466, 467,
                                                468, 474, 469, 408, 470, 471, 472};

} // namespace

ArchiveError ArchiveError::from_io(const FsError& error) {
    switch (error.kind) {
    case ErrorKind::NotFound: return of(Kind::NotFound);
    case ErrorKind::PermissionDenied: return of(Kind::NoWritePermission);
    default: return io(error.display_text());
    }
}

ArchiveError ArchiveError::unreadable(const FsError& error) { return unreadable_because(error.display_text()); }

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
    case ZipError::Kind::Io: return from_io(error.io);
    case ZipError::Kind::UnsupportedArchive: return of(Kind::UnsupportedFormat);
    case ZipError::Kind::Invalid: break;
    }
    return unreadable_because(error.text);
}

ArchiveError ArchiveError::from_7z(const SevenZipError& error, bool password_given) {
    switch (error.kind) {
    case SevenZipError::Kind::Io: return from_io(error.io);
    case SevenZipError::Kind::MemoryLimit: return of(Kind::SizeLimit);
    case SevenZipError::Kind::PasswordRequired: return of(Kind::PasswordRequired);
    case SevenZipError::Kind::MaybeBadPassword:
        return of(password_given ? Kind::WrongPassword : Kind::PasswordRequired);
    case SevenZipError::Kind::Other: break;
    }
    return unreadable_because(error.text);
}

ArchiveError ArchiveError::from_rar(const RarError& error) {
    switch (error.kind) {
    case RarError::Kind::Io: return from_io(error.io);
    case RarError::Kind::NotRar: return of(Kind::UnsupportedFormat);
    case RarError::Kind::EncryptedData:
    case RarError::Kind::EncryptedHeaders: return of(Kind::EncryptedUnsupported);
    case RarError::Kind::LimitExceeded: return of(Kind::SizeLimit);
    case RarError::Kind::OtherUnsupported:
    case RarError::Kind::Other: break;
    }
    return unreadable_because(error.text);
}

std::string ArchiveError::message(UiLanguage language) const {
    if (kind == Kind::Io) return text;
    const std::string_view catalog_text = ui_text(language, message_ids[static_cast<std::size_t>(kind)]);
    if (kind == Kind::Unreadable) return fill_placeholders(catalog_text, {{"why", text}});
    return std::string(catalog_text);
}

} // namespace vorna::core
