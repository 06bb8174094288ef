// Kinds of file-system items, identities and the plain records the listing
// and metadata operations produce.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

// Judged without following links: a link is a link, whatever it points to.
enum class FsItemKind : std::uint8_t { File = 0, Folder = 1, Link = 2, Other = 3 };
using EntryKind = FsItemKind;

// "File", "Folder", "Link" or "Other": the spelling used in fingerprints.
std::string_view kind_name(FsItemKind kind);
FsItemKind kind_from_mode(mode_t mode);

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};

// "device:inode" in decimal: how journal records, the window's item
// identities and the Trash's deletions name one item.
std::string identity_text(FileIdentity identity);

// A time counts only when it is not before 1970 and its nanoseconds are sane.
std::optional<double> epoch_seconds(std::int64_t seconds, std::int64_t nanoseconds);

// Metadata of one item read without following links.
struct EntryMetadata {
    std::optional<double> created;
    std::optional<double> modified;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    FsItemKind kind = FsItemKind::Other;

    FileIdentity identity() const { return {device, inode}; }
    // Kind, created, modified and size joined by ':'; the form items are
    // re-checked against before they are acted on.
    std::string fingerprint() const;
};
using ChildMetadata = EntryMetadata;

// One entry of a folder listing.
struct FsEntry {
    std::optional<std::uint64_t> size; // regular files only
    std::optional<double> modified;
    std::string name; // the name's bytes, UTF-8 or not: only what shows it converts
    bool hidden = false;
    FsItemKind kind = FsItemKind::Other;
    // None where the file system keeps no such time.
    std::optional<double> created;
    std::optional<double> last_used;
    bool operator==(const FsEntry&) const = default;
};

// Shortest decimal text that reads back as the same double, never with an
// exponent: 12.5, 12, 0.
std::string plain_shortest_decimal(double value);

// The fingerprint text from its four parts.
std::string fingerprint_text(FsItemKind kind, std::optional<double> created, std::optional<double> modified,
                             std::uint64_t size);

} // namespace vorna::core
