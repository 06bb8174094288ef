#include "core/fs/item_kind.h"

#include <cmath>

#include <sys/stat.h>

#include <charconv>

namespace vorna::core {

std::string identity_text(FileIdentity identity) {
    return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
}

std::string_view kind_name(FsItemKind kind) {
    switch (kind) {
    case FsItemKind::File: return "File";
    case FsItemKind::Folder: return "Folder";
    case FsItemKind::Link: return "Link";
    case FsItemKind::Other: return "Other";
    }
    return "Other";
}

FsItemKind kind_from_mode(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG: return FsItemKind::File;
    case S_IFDIR: return FsItemKind::Folder;
    case S_IFLNK: return FsItemKind::Link;
    default: return FsItemKind::Other;
    }
}

std::optional<double> epoch_seconds(std::int64_t seconds, std::int64_t nanoseconds) {
    if (seconds < 0 || nanoseconds < 0 || nanoseconds >= 1'000'000'000) return std::nullopt;
    const double whole = static_cast<double>(seconds);
    const double time = whole + static_cast<double>(nanoseconds) / 1e9;
    // Near the end of a second the sum can round up to the next one: the
    // time stays within its own second, so that cutting it to whole seconds
    // gives the second the system gave.
    if (time - whole >= 1.0) return std::nextafter(whole + 1.0, whole);
    return time;
}

std::string plain_shortest_decimal(double value) {
    if (value == 0) return "0";
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc{}) return "0";
    return std::string(buffer, end);
}

std::string fingerprint_text(FsItemKind kind, std::optional<double> created, std::optional<double> modified,
                             std::uint64_t size) {
    std::string text(kind_name(kind));
    text += ':';
    text += plain_shortest_decimal(created.value_or(0));
    text += ':';
    text += plain_shortest_decimal(modified.value_or(0));
    text += ':';
    text += std::to_string(kind == FsItemKind::Folder ? 0 : size);
    return text;
}

std::string EntryMetadata::fingerprint() const { return fingerprint_text(kind, created, modified, size); }

} // namespace vorna::core
