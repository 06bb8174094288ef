#include "platform/media/ffmpeg_extraction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

#include "base/utf8.h"
#include "core/archive/inflate_reader.h"
#include "core/archive/lzma_reader.h"
#include "core/archive/member_data.h"
#include "core/archive/tar_archive.h"
#include "core/archive/zip_archive.h"
#include "core/digest/sha256.h"
#include "core/fs/write_all.h"

namespace vorna::platform {

namespace {

using Code = core::FfmpegInstallState::Code;

constexpr std::size_t copy_chunk = 1024 * 1024;
constexpr std::uint64_t most_zip_members = 100000;

std::unexpected<core::FfmpegInstallState> stop_with(Code code, std::string text = {}) {
    return std::unexpected(core::FfmpegInstallState{.code = code, .text = std::move(text)});
}
std::unexpected<core::FfmpegInstallState> io_failure(const base::OsError& error) {
    return std::unexpected(install_state_from_io_error(FolderError(error)));
}

std::string zip_error_text(const core::ZipError& error) { return error.error.display_text(); }

// The entry's path as the manifest names it: every leading "./" dropped.
std::string_view without_dot_prefixes(std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    return path;
}

InstallStep first_missing(const core::FfmpegManifest& manifest, const std::vector<bool>& extracted) {
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        if (!extracted[i])
            return stop_with(Code::extraction_failed,
                             std::string(extraction_text::entry_missing) + std::string(manifest.files[i].archive_path));
    }
    return {};
}

InstallStep walk_zip(core::ArchiveSource& archive, const core::FfmpegManifest& manifest,
                     const ManifestEntrySink& sink) {
    auto members = core::read_zip_directory(archive, most_zip_members);
    if (!members) return stop_with(Code::extraction_failed, zip_error_text(members.error()));
    for (const core::FfmpegManifestFile& file : manifest.files) {
        const auto found = std::find_if(members->begin(), members->end(),
                                        [&](const core::ZipMember& member) { return member.name == file.archive_path; });
        if (found == members->end())
            return stop_with(Code::extraction_failed,
                             std::string(file.archive_path) + " (" +
                                 base::OsError::bare(base::ErrorKind::NotFound).display_text() + ")");
        const core::MemberInfo info = core::zip_member_info(*found);
        if (found->raw_name.ends_with('/') || found->raw_name.ends_with('\\') || !info.is_file)
            return stop_with(Code::invalid_file);
        auto data = core::open_zip_member(archive, *found, std::nullopt);
        if (!data)
            return stop_with(Code::extraction_failed,
                             std::string(file.archive_path) + " (" + zip_error_text(data.error().error) + ")");
        if (auto written = sink(**data, file); !written) return written;
    }
    return {};
}

InstallStep walk_tar(core::ByteReader& stream, const core::FfmpegManifest& manifest, const std::atomic<bool>& cancel,
                     const ManifestEntrySink& sink) {
    core::TarStream tar(stream);
    std::vector<bool> extracted(manifest.files.size(), false);
    std::size_t left = manifest.files.size();
    while (left > 0) {
        auto header = tar.next();
        if (cancel) return stop_with(Code::cancelled);
        if (!header) return stop_with(Code::extraction_failed, header.error().display_text());
        if (!*header) break;
        const std::string path = base::utf8_lossy((*header)->path);
        const std::string_view compared = without_dot_prefixes(path);
        for (std::size_t i = 0; i < manifest.files.size(); ++i) {
            if (compared != manifest.files[i].archive_path) continue;
            const char type = (*header)->type;
            if ((type != '0' && type != '\0') || extracted[i]) return stop_with(Code::invalid_file);
            if (auto written = sink(tar.data(), manifest.files[i]); !written) return written;
            extracted[i] = true;
            --left;
            break;
        }
    }
    return first_missing(manifest, extracted);
}

} // namespace

InstallStep walk_ffmpeg_archive(core::ArchiveSource& archive, const core::FfmpegManifest& manifest,
                                const std::atomic<bool>& cancel, const ManifestEntrySink& sink) {
    const std::string_view name = manifest.archive_name;
    if (name.ends_with(".zip")) return walk_zip(archive, manifest, sink);
    const bool xz = name.ends_with(".tar.xz");
    if (!xz && !name.ends_with(".tar.gz"))
        return stop_with(Code::extraction_failed, std::string(extraction_text::unknown_format) + std::string(name));

    core::SourceRangeReader whole(archive, 0, std::numeric_limits<std::uint64_t>::max());
    if (!xz) {
        core::InflateReader gzip(whole, core::InflateReader::Framing::GzipMembers);
        return walk_tar(gzip, manifest, cancel, sink);
    }
    auto decoder = core::LzmaReader::open_xz(whole, core::ArchiveLimits{}.decoder_memory_kib * 1024);
    if (!decoder) return stop_with(Code::extraction_failed, decoder.error().display_text());
    return walk_tar(**decoder, manifest, cancel, sink);
}

InstallStep extract_ffmpeg_archive(base::UniqueFd archive, const core::FfmpegManifest& manifest, OwnedFolder& out,
                                   const std::atomic<bool>& cancel) {
    if (::lseek(archive.get(), 0, SEEK_SET) < 0) return io_failure(base::OsError::last_os());
    core::FileSource source(archive.get());
    return walk_ffmpeg_archive(source, manifest, cancel,
                               [&](core::ByteReader& data, const core::FfmpegManifestFile& file) {
                                   return extract_archive_entry(data, file, out, cancel);
                               });
}

InstallStep extract_archive_entry(core::ByteReader& entry, const core::FfmpegManifestFile& file, OwnedFolder& out,
                                  const std::atomic<bool>& cancel) {
    auto created = out.create_file(file.name);
    if (!created) return io_failure(created.error());
    core::Sha256 hash;
    std::uint64_t total = 0;
    if (cancel) return stop_with(Code::cancelled);
    std::vector<std::uint8_t> buffer(copy_chunk);
    for (;;) {
        auto n = entry.read(buffer);
        if (!n) return stop_with(Code::extraction_failed, n.error().display_text());
        if (*n == 0) break;
        total += *n;
        if (total > file.size) return stop_with(Code::invalid_file);
        const std::span<const std::uint8_t> piece(buffer.data(), *n);
        hash.update(piece);
        if (auto written = core::write_all(created->get(), std::string_view(reinterpret_cast<const char*>(piece.data()),
                                                                            piece.size()));
            !written)
            return io_failure(written.error());
        if (cancel) return stop_with(Code::cancelled);
    }
    int synced = 0;
    do {
        synced = ::fsync(created->get());
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) return io_failure(base::OsError::last_os());
    if (total != file.size || hash.finish_hex() != file.sha256) return stop_with(Code::invalid_file);
    int changed = 0;
    do {
        changed = ::fchmod(created->get(), file.executable ? 0755 : 0644);
    } while (changed != 0 && errno == EINTR);
    if (changed != 0) return io_failure(base::OsError::last_os());
    return {};
}

} // namespace vorna::platform
