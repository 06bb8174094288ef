#include "core/archive/archive_listing.h"

#include <algorithm>

#include "base/unique_fd.h"
#include "core/archive/archive_names.h"
#include "core/archive/archive_source.h"
#include "core/archive/iso_reader.h"
#include "core/archive/legacy_archive.h"
#include "core/archive/rar_archive.h"
#include "core/archive/sevenz_archive.h"
#include "core/archive/tar_archive.h"
#include "core/archive/zip_archive.h"
#include "core/naming/unicode.h"

namespace vorna::core {

namespace {

using Kind = ArchiveError::Kind;

bool is_macos_metadata(std::string_view path) {
    return path == "__MACOSX" || path.starts_with("__MACOSX/");
}

std::string_view parent_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

std::string_view last_component(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::expected<base::UniqueFd, ArchiveError> open_listed_archive(std::string_view path) {
    auto fd = open_archive_file(path);
    if (!fd) return std::unexpected(ArchiveError::from_io(fd.error()));
    return std::move(*fd);
}

bool cancelled(const CancelFlag& cancel) { return cancel && cancel->load(); }

std::expected<void, ArchiveError> list_own_format(std::string_view path, ArchiveFormat format,
                                                  const CancelFlag& cancel, ListingCollector& collector) {
    auto fd = open_listed_archive(path);
    if (!fd) return std::unexpected(fd.error());
    FileSource source(fd->get());
    std::vector<MemberInfo> members;
    if (format == ArchiveFormat::Iso) {
        auto iso = read_iso9660(source);
        if (!iso) return std::unexpected(ArchiveError::unreadable(iso.error()));
        for (auto& m : *iso)
            members.push_back({.modified = m.modified, .path = std::move(m.path), .size = m.size,
                               .is_dir = m.is_dir, .is_file = m.is_file, .encrypted = false});
    } else {
        auto legacy = read_legacy_archive(format, source);
        if (!legacy) return std::unexpected(ArchiveError::unreadable(legacy.error()));
        for (auto& m : *legacy)
            members.push_back({.modified = m.modified, .path = std::move(m.path), .size = m.size,
                               .is_dir = m.is_dir, .is_file = m.is_file, .encrypted = false});
    }
    for (std::uint64_t index = 0; index < members.size(); ++index) {
        if (cancelled(cancel)) return std::unexpected(ArchiveError::of(Kind::Cancelled));
        if (auto offered = collector.offer(index, members[index]); !offered) return offered;
    }
    return {};
}

std::expected<void, ArchiveError> list_tar(std::string_view path, ArchiveFormat format, const CancelFlag& cancel,
                                           ListingCollector& collector) {
    return read_tar_archive(path, format, nullptr, cancel, nullptr,
                            [&](std::uint64_t index, const MemberInfo& member, ByteReader&,
                                LimitState&) -> std::expected<void, ArchiveError> {
                                if (cancelled(cancel)) return std::unexpected(ArchiveError::of(Kind::Cancelled));
                                return collector.offer(index, member);
                            });
}

std::expected<void, ArchiveError> list_zip(std::string_view path, const CancelFlag& cancel,
                                           ListingCollector& collector) {
    auto archive = open_zip_archive(path);
    if (!archive) return std::unexpected(archive.error());
    for (std::uint64_t index = 0; index < archive->members.size(); ++index) {
        if (cancelled(cancel)) return std::unexpected(ArchiveError::of(Kind::Cancelled));
        if (auto offered = collector.offer(index, zip_member_info(archive->members[index])); !offered) return offered;
    }
    return {};
}

std::expected<void, ArchiveError> list_7z(std::string_view path, const std::optional<std::string>& password,
                                          const CancelFlag& cancel, ListingCollector& collector) {
    auto fd = open_listed_archive(path);
    if (!fd) return std::unexpected(fd.error());
    FileSource source(fd->get());
    auto archive = read_sevenz_archive(source, password);
    if (!archive) return std::unexpected(ArchiveError::from_7z(archive.error(), password.has_value()));
    for (std::uint64_t index = 0; index < archive->files.size(); ++index) {
        if (cancelled(cancel)) return std::unexpected(ArchiveError::of(Kind::Cancelled));
        const SevenZipFile& file = archive->files[index];
        if (file.is_anti) continue;
        if (auto offered = collector.offer(index, sevenz_member_info(*archive, file)); !offered) return offered;
    }
    return {};
}

std::expected<void, ArchiveError> list_rar(std::string_view path, const CancelFlag& cancel,
                                           ListingCollector& collector) {
    return read_rar_archive(path, cancel, nullptr,
                            [&](std::uint64_t index, const MemberInfo& member, ByteReader&) {
                                return collector.offer(index, member);
                            });
}

} // namespace

std::expected<void, ArchiveError> ListingCollector::charge_path_text(std::size_t length) {
    const std::uint64_t doubled = std::uint64_t{length} * 2;
    path_text_ = path_text_ > UINT64_MAX - doubled ? UINT64_MAX : path_text_ + doubled;
    if (path_text_ > limits_.max_listing_path_bytes) return std::unexpected(ArchiveError::of(Kind::TooManyItems));
    return {};
}

std::expected<void, ArchiveError> ListingCollector::offer(std::uint64_t index, const MemberInfo& member) {
    if (++members_ > limits_.max_entries) return std::unexpected(ArchiveError::of(Kind::TooManyItems));
    if (purpose_ == ListingPurpose::Extract && !member.is_dir && !member.is_file) return {};
    auto path = sanitize_entry_path(member.path);
    if (!path) return {};
    if (auto charged = charge_path_text(path->size()); !charged) return charged;
    ArchiveEntry entry{.index = index,
                       .modified = member.modified,
                       .path = *path,
                       .size = member.is_dir ? 0 : member.size,
                       .is_dir = member.is_dir,
                       .is_file = member.is_file && !member.is_dir,
                       .encrypted = member.encrypted,
                       .hidden = is_macos_metadata(*path)};
    auto [at, inserted] = stored_.try_emplace(std::move(*path), entry);
    if (!inserted) {
        if (!at->second.is_dir || !entry.is_dir) return std::unexpected(ArchiveError::of(Kind::OverlappingPaths));
        at->second = std::move(entry);
    }
    return {};
}

std::expected<ArchiveListing, ArchiveError> ListingCollector::finish() {
    for (const auto& [path, entry] : stored_) {
        for (std::string_view ancestor = parent_of(path); !ancestor.empty(); ancestor = parent_of(ancestor)) {
            const std::string key(ancestor);
            if (const auto found = stored_.find(key); found != stored_.end()) {
                if (!found->second.is_dir) return std::unexpected(ArchiveError::of(Kind::OverlappingPaths));
                break;
            }
            if (added_.contains(key)) break;
            if (stored_.size() + added_.size() >= 2 * limits_.max_entries)
                return std::unexpected(ArchiveError::of(Kind::TooManyItems));
            if (auto charged = charge_path_text(key.size()); !charged) return std::unexpected(charged.error());
            added_.insert(key);
        }
    }
    ArchiveListing listing;
    listing.entries.reserve(stored_.size() + added_.size());
    // Both maps are sorted by path bytes: merging them keeps the order.
    auto stored = stored_.begin();
    auto added = added_.begin();
    while (stored != stored_.end() || added != added_.end()) {
        if (added == added_.end() || (stored != stored_.end() && stored->first < *added)) {
            listing.entries.push_back(std::move(stored->second));
            ++stored;
        } else {
            listing.entries.push_back(ArchiveEntry{.index = std::nullopt, .modified = std::nullopt, .path = *added,
                                                   .size = 0, .is_dir = true, .is_file = false,
                                                   .encrypted = false, .hidden = is_macos_metadata(*added)});
            ++added;
        }
    }
    // AppleDouble companions of items that are in the archive.
    std::set<std::string_view> present;
    for (const auto& entry : listing.entries) present.insert(entry.path);
    for (auto& entry : listing.entries) {
        if (entry.hidden) continue;
        const std::string_view name = last_component(entry.path);
        if (!name.starts_with("._") || name.size() <= 2) continue;
        if (const auto target = apple_double_target(entry.path); target && present.contains(*target))
            entry.hidden = true;
    }
    stored_.clear();
    added_.clear();
    return listing;
}

std::vector<const ArchiveEntry*> ArchiveListing::entries_in(std::string_view folder) const {
    std::vector<const ArchiveEntry*> inside;
    for (const auto& entry : entries)
        if (!entry.hidden && parent_of(entry.path) == folder) inside.push_back(&entry);
    std::vector<std::pair<std::string, const ArchiveEntry*>> keyed;
    keyed.reserve(inside.size());
    for (const auto* entry : inside) keyed.emplace_back(lower_case(last_component(entry->path)), entry);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second->is_dir != b.second->is_dir) return a.second->is_dir;
        return a.first < b.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) inside[i] = keyed[i].second;
    return inside;
}

std::expected<ArchiveListing, ArchiveError> list_archive(std::string_view path,
                                                         const std::optional<std::string>& password,
                                                         const CancelFlag& cancel, ListingPurpose purpose) {
    const ArchiveFormat format = archive_format_of(path);
    const ArchiveFormatRow* row = archive_format_row(format);
    if (row == nullptr) return std::unexpected(ArchiveError::of(Kind::UnsupportedFormat));
    ListingCollector collector(purpose);
    std::expected<void, ArchiveError> read;
    switch (row->reader) {
    case ArchiveReader::Tar: read = list_tar(path, format, cancel, collector); break;
    case ArchiveReader::Zip: read = list_zip(path, cancel, collector); break;
    case ArchiveReader::SevenZip: read = list_7z(path, password, cancel, collector); break;
    case ArchiveReader::Rar: read = list_rar(path, cancel, collector); break;
    case ArchiveReader::Iso:
    case ArchiveReader::Legacy: read = list_own_format(path, format, cancel, collector); break;
    }
    if (!read) return std::unexpected(read.error());
    return collector.finish();
}

} // namespace vorna::core
