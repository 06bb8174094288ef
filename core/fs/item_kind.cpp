#include "core/fs/item_kind.h"

#include <sys/stat.h>

#include <charconv>

namespace vorna::core {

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
    return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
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

namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0 when invalid.
std::size_t valid_sequence_length(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // A broken sequence is replaced as one unit: the bytes read so far.
        if (i >= s.size()) return ~i;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return ~i;
    }
    return length;
}

} // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t n = valid_sequence_length(bytes);
        if (n != 0 && n <= 4) {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            continue;
        }
        out += "\xEF\xBF\xBD";
        const std::size_t skip = n == 0 ? 1 : ~n;
        bytes.remove_prefix(skip);
    }
    return out;
}

} // namespace vorna::core
