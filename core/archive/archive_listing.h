// An archive as a sorted tree of members that the archive sheet browses
// folder by folder: safe names only, folders added where members imply them,
// macOS metadata marked hidden, and the limits on members and path text.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/archive_error.h"
#include "core/archive/archive_limits.h"
#include "core/archive/archive_model.h"
#include "core/archive/member_info.h"

namespace vorna::core {

struct ArchiveListing {
    std::vector<ArchiveEntry> entries; // sorted by path bytes

    // The visible entries directly inside a folder ("" is the top level):
    // folders first, then by lower-cased name.
    std::vector<const ArchiveEntry*> entries_in(std::string_view folder) const;
};

// Browsing shows every member. Extraction lists an archive only to check its
// sizes, and leaves out the members it never makes (links and other special
// members), so that such a member can neither clash with another one's path
// nor stand where another one's folder goes: a link never fails a whole
// extraction.
enum class ListingPurpose : std::uint8_t { Browse, Extract };

// Takes the members one by one as a format reader delivers them.
class ListingCollector {
public:
    explicit ListingCollector(ListingPurpose purpose = ListingPurpose::Browse) : purpose_(purpose) {}

    std::expected<void, ArchiveError> offer(std::uint64_t index, const MemberInfo& member);
    std::expected<ArchiveListing, ArchiveError> finish();

private:
    std::expected<void, ArchiveError> charge_path_text(std::size_t length);

    ListingPurpose purpose_;
    ArchiveLimits limits_;
    std::uint64_t members_ = 0;
    std::uint64_t path_text_ = 0;
    std::map<std::string, ArchiveEntry> stored_;
    std::set<std::string> added_;
};

// The whole listing of an archive chosen by its file name's suffix.
std::expected<ArchiveListing, ArchiveError> list_archive(std::string_view path,
                                                         const std::optional<std::string>& password,
                                                         const CancelFlag& cancel,
                                                         ListingPurpose purpose = ListingPurpose::Browse);

} // namespace vorna::core
