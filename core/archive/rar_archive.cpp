#include "core/archive/rar_archive.h"
#include "core/text/text_ids.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/ascii.h"
#include "base/unique_fd.h"
#include "core/archive/archive_source.h"
#include "core/archive/member_time.h"

namespace vorna::core {

namespace {

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

RarError library_error(archive* a, bool at_first_header) {
    const char* text = archive_error_string(a);
    const std::string message = text ? text : std::string();
    const int number = archive_errno(a);
    // libarchive reports format errors as EILSEQ, its own misuse as EINVAL,
    // anything else of its own as -1; other numbers are the system's.
    if (at_first_header &&
        message.find("Unrecognized archive format") != std::string::npos)
        return {.kind = RarError::Kind::NotRar, .error = FsError::with_message(ErrorKind::InvalidData, message)};
    const std::string lower = base::ascii_lower(message);
    if (lower.find("encrypt") != std::string::npos || lower.find("password") != std::string::npos)
        return {.kind = RarError::Kind::EncryptedHeaders, .error = FsError::with_message(ErrorKind::InvalidData, message)};
    if (number > 0 && number != EILSEQ && number != EINVAL)
        return {.kind = RarError::Kind::Io, .error = FsError::os(number)};
    return {.kind = RarError::Kind::Other,
            .error = text ? FsError::with_message(ErrorKind::InvalidData, message)
                          : text_error(ErrorKind::InvalidData, text::rar_unreadable)};
}

// RAR 4 stores local calendar fields, which libarchive turned into a time
// through the local zone; taken back to the fields, they are read as UTC.
std::optional<std::int64_t> member_time(archive* a, archive_entry* entry) {
    if (!archive_entry_mtime_is_set(entry)) return std::nullopt;
    const time_t stored = archive_entry_mtime(entry);
    if (::archive_format(a) == ARCHIVE_FORMAT_RAR_V5) {
        if (stored < 0) return std::nullopt;
        return static_cast<std::int64_t>(stored);
    }
    tm fields{};
    if (!localtime_r(&stored, &fields)) return std::nullopt;
    return unix_time_from_civil(fields.tm_year + 1900, static_cast<std::uint8_t>(fields.tm_mon + 1),
                                static_cast<std::uint8_t>(fields.tm_mday), static_cast<std::uint8_t>(fields.tm_hour),
                                static_cast<std::uint8_t>(fields.tm_min), static_cast<std::uint8_t>(fields.tm_sec));
}

// One member's data under the size, total and ratio limits.
class RarDataReader final : public ByteReader {
public:
    RarDataReader(archive* a, const RarLimits& limits, std::uint64_t& total, std::int64_t packed_start)
        : archive_(a), limits_(limits), total_(total), packed_start_(packed_start) {}

    std::optional<RarError> error;

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        const la_ssize_t n = archive_read_data(archive_, into.data(), into.size());
        if (n < 0) {
            error = library_error(archive_, false);
            FsError failed = error->error;
            failed.kind = ErrorKind::InvalidData;
            return fs_fail(std::move(failed));
        }
        unpacked_ += static_cast<std::uint64_t>(n);
        total_ += static_cast<std::uint64_t>(n);
        std::optional<TextId> refused;
        if (unpacked_ > limits_.member_bytes) refused = text::rar_item_too_large;
        else if (total_ > limits_.total_bytes) refused = text::rar_items_too_large_in_total;
        else if (unpacked_ > limits_.ratio_from) {
            const std::int64_t packed = archive_filter_bytes(archive_, -1) - packed_start_;
            if (packed <= 0 || unpacked_ / static_cast<std::uint64_t>(packed) > limits_.max_ratio)
                refused = text::rar_item_ratio_too_high;
        }
        if (refused) {
            error = RarError{.kind = RarError::Kind::LimitExceeded, .error = text_error(ErrorKind::Other, *refused)};
            return fs_fail(error->error);
        }
        return static_cast<std::size_t>(n);
    }

private:
    archive* archive_;
    const RarLimits& limits_;
    std::uint64_t& total_;
    std::int64_t packed_start_;
    std::uint64_t unpacked_ = 0;
};

} // namespace

std::expected<void, ArchiveError> read_rar_archive(std::string_view path, const CancelFlag& cancel,
                                                   const RarStopTest& stop, const RarVisitor& visitor) {
    auto fd = open_archive_file(path);
    if (!fd) return std::unexpected(ArchiveError::from_io(fd.error()));
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    if (!a) return std::unexpected(ArchiveError::io("out of memory"));
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_fd(a.get(), fd->get(), 8192) != ARCHIVE_OK)
        return std::unexpected(ArchiveError::from_rar(library_error(a.get(), true)));

    const RarLimits limits;
    std::uint64_t total = 0;
    for (std::uint64_t index = 0;; ++index) {
        if (cancel && cancel->load()) return std::unexpected(ArchiveError::of(ArchiveError::Kind::Cancelled));
        if (stop && stop()) return {};
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF) return {};
        if (status < ARCHIVE_WARN) return std::unexpected(ArchiveError::from_rar(library_error(a.get(), index == 0)));
        if (index >= limits.max_headers)
            return std::unexpected(ArchiveError::from_rar(
                {.kind = RarError::Kind::LimitExceeded, .error = FsError::with_message(ErrorKind::Other, "too many headers")}));
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        const auto type = archive_entry_filetype(entry);
        const MemberInfo member{.modified = member_time(a.get(), entry),
                                .path = name ? name : "",
                                .size = archive_entry_size_is_set(entry)
                                            ? static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry)))
                                            : 0,
                                .is_dir = type == AE_IFDIR,
                                .is_file = type == AE_IFREG,
                                .encrypted = archive_entry_is_data_encrypted(entry) != 0};
        if (member.size > limits.member_bytes)
            return std::unexpected(ArchiveError::from_rar(
                {.kind = RarError::Kind::LimitExceeded, .error = text_error(ErrorKind::Other, text::rar_item_too_large)}));
        RarDataReader data(a.get(), limits, total, archive_filter_bytes(a.get(), -1));
        if (auto visited = visitor(index, member, data); !visited) {
            if (data.error) return std::unexpected(ArchiveError::from_rar(*data.error));
            return visited;
        }
    }
}

} // namespace vorna::core
