#include "core/archive/archive_error.h"

#include <array>
#include <optional>
#include <string_view>

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

// Catalog ids in the order of the kinds; Io has no catalog text.
constexpr std::array<TextId, 15> message_ids = {461, 462, 463, 288, 464, 465, 466, 467,
                                                468, 474, 469, 408, 470, 471, 472};

// The fixed texts that the readers and the file operations under extraction
// put into their errors are written in Korean, the catalog's first language;
// these rows hold them with their translations. A row may hold one
// placeholder, which stands for whatever the carried text has in its place
// (the name in "결과 '{name}'은(는) ..."). They run in catalog order from
// zip_central_directory_not_found to created_but_destination_moved.
std::optional<std::string> fixed_text_in(std::string_view text, TextId id, UiLanguage language) {
    const std::string_view korean = ui_text(UiLanguage::Korean, id);
    if (korean == text) return std::string(ui_text(language, id));
    const std::size_t open = korean.find('{');
    const std::size_t close = open == std::string_view::npos ? open : korean.find('}', open);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view before = korean.substr(0, open);
    const std::string_view after = korean.substr(close + 1);
    if (text.size() < before.size() + after.size() || !text.starts_with(before) || !text.ends_with(after))
        return std::nullopt;
    const std::string_view name = korean.substr(open + 1, close - open - 1);
    const std::string_view value = text.substr(before.size(), text.size() - before.size() - after.size());
    return fill_placeholders(ui_text(language, id), {{name, value}});
}

// A carried text in the window's language when it is one of the fixed texts;
// the system's and the libraries' own texts stay as they are.
std::string carried_text_in(std::string_view text, UiLanguage language) {
    if (auto found = fixed_text_in(text, text::unusable_name, language)) return std::move(*found);
    for (TextId id = text::zip_central_directory_not_found; id <= text::created_but_destination_moved; ++id)
        if (auto found = fixed_text_in(text, id, language)) return std::move(*found);
    return std::string(text);
}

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
    if (kind == Kind::Io) return carried_text_in(text, language);
    const std::string_view catalog_text = ui_text(language, message_ids[static_cast<std::size_t>(kind)]);
    if (kind == Kind::Unreadable) return fill_placeholders(catalog_text, {{"why", carried_text_in(text, language)}});
    return std::string(catalog_text);
}

} // namespace vorna::core
