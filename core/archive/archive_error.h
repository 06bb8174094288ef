// The one error type of the archive code, its conversions from I/O errors and
// its message in the user's language.
#pragma once

#include <cstdint>
#include <string>

#include "core/fs/fs_error.h"
#include "core/text/ui_language.h"

namespace vorna::core {

// Failures of the ZIP, 7z and RAR readers, before they become ArchiveErrors.
struct ZipError {
    enum class Kind : std::uint8_t { Io, UnsupportedArchive, Invalid };
    Kind kind = Kind::Invalid;
    FsError io;       // Io
    std::string text; // the others
};

struct SevenZipError {
    enum class Kind : std::uint8_t { Io, MemoryLimit, PasswordRequired, MaybeBadPassword, Other };
    Kind kind = Kind::Other;
    FsError io;
    std::string text;
};

struct RarError {
    enum class Kind : std::uint8_t { Io, NotRar, EncryptedData, EncryptedHeaders, OtherUnsupported, LimitExceeded, Other };
    Kind kind = Kind::Other;
    FsError io;
    std::string text;
};

struct ArchiveError {
    enum class Kind : std::uint8_t {
        Cancelled = 0,
        UnsupportedFormat = 1,
        PasswordRequired = 2,
        WrongPassword = 3,
        EncryptedUnsupported = 4,
        SizeLimit = 5,
        TooManyItems = 6,
        OverlappingPaths = 7,
        NothingToCompress = 8,
        NotFound = 9,
        NotAFile = 10,
        InvalidName = 11,
        SourceChanged = 12,
        Unreadable = 13,       // text: why the archive could not be read
        NoWritePermission = 14,
        Io = 15,               // text: the system's or library's own message
    };

    Kind kind = Kind::Io;
    std::string text; // only Unreadable and Io carry one

    static ArchiveError of(Kind kind) { return ArchiveError{.kind = kind, .text = {}}; }
    static ArchiveError unreadable_because(std::string why) { return {.kind = Kind::Unreadable, .text = std::move(why)}; }
    static ArchiveError io(std::string message) { return {.kind = Kind::Io, .text = std::move(message)}; }

    // NotFound and PermissionDenied become their own variants; every other
    // kind carries the error's display text as Io.
    static ArchiveError from_io(const FsError& error);
    // Unreadable with the error's display text, whatever its kind.
    static ArchiveError unreadable(const FsError& error);
    // For errors out of a reader stack with limits: damaged or cut-off data is
    // Unreadable, running out of memory is SizeLimit, the rest as from_io.
    static ArchiveError from_read_error(const FsError& error);

    // An unsupported archive is UnsupportedFormat; other reader errors are
    // Unreadable with the reader's text.
    static ArchiveError from_zip(const ZipError& error);
    // A possibly wrong password is WrongPassword only when one was given.
    static ArchiveError from_7z(const SevenZipError& error, bool password_given);
    // Encrypted data or headers are EncryptedUnsupported; the reader's limits SizeLimit.
    static ArchiveError from_rar(const RarError& error);

    // The kind's catalog text; a carried text that is one of the program's
    // own fixed texts is given in `language` too.
    std::string message(UiLanguage language) const;

    bool operator==(const ArchiveError&) const = default;
};

} // namespace vorna::core
