// The one error type of the archive code, its conversions from I/O errors and
// its message in the user's language.
#pragma once

#include <cstdint>
#include <string>

#include "core/fs/fs_error.h"
#include "core/text/ui_language.h"

namespace vorna::core {

// Failures of the ZIP, 7z and RAR readers, before they become ArchiveErrors.
// `error` is the I/O failure (Io) or what the reader found: a catalog row of
// its own or a library's text.
struct ZipError {
    enum class Kind : std::uint8_t { Io, UnsupportedArchive, Invalid };
    Kind kind = Kind::Invalid;
    FsError error;
};

struct SevenZipError {
    enum class Kind : std::uint8_t { Io, MemoryLimit, PasswordRequired, MaybeBadPassword, Other };
    Kind kind = Kind::Other;
    FsError error;
};

struct RarError {
    enum class Kind : std::uint8_t { Io, NotRar, EncryptedData, EncryptedHeaders, OtherUnsupported, LimitExceeded, Other };
    Kind kind = Kind::Other;
    FsError error;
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
        InvalidName = 11,      // text, when there is one: which name and why
        SourceChanged = 12,
        Unreadable = 13,       // text: why the archive could not be read
        NoWritePermission = 14,
        Io = 15,               // text: the system's or library's own message
    };

    Kind kind = Kind::Io;
    // Only Unreadable (why the archive could not be read), InvalidName (which
    // name, and why it cannot be used there) and Io carry one: a catalog row,
    // shown in the window's language, or a system's or library's own text,
    // shown as it is.
    FsError detail;

    static ArchiveError of(Kind kind) { return ArchiveError{.kind = kind, .detail = {}}; }
    static ArchiveError unreadable_because(TextId why);
    // A library's own text.
    static ArchiveError unreadable_because(std::string why);
    static ArchiveError io(std::string message);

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

    // The kind's catalog text, with the carried detail in `language` where it
    // is a catalog row. In Korean it is the text logs and scenario results keep.
    std::string message(UiLanguage language) const;

    // The same kind saying the same thing, whatever error kind or number the
    // detail came with.
    bool operator==(const ArchiveError& other) const;
};

} // namespace vorna::core
