#include "platform/media/ffmpeg_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/app_env/data_folder.h"
#include "platform/app_env/private_folders.h"
#include "platform/app_env/tool_folders.h"
#include "platform/core_os/safe_delete.h"
#include "platform/media/component_sources.h"
#include "platform/media/ffmpeg_extraction.h"
#include "platform/media/ffmpeg_run_copies.h"
#include "platform/media/ffmpeg_staging.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

namespace vorna::platform {

namespace fs = std::filesystem;
using Code = core::FfmpegInstallState::Code;

namespace {

std::unexpected<core::FfmpegInstallState> install_failure(Code code, std::string text = {}) {
    return std::unexpected(core::FfmpegInstallState{.code = code, .text = std::move(text)});
}
std::unexpected<core::FfmpegInstallState> install_failure(Code code, const base::OsError& reason) {
    return std::unexpected(core::FfmpegInstallState{.code = code, .text = reason.display_text(), .reason = reason});
}
std::unexpected<core::FfmpegInstallState> folder_failure(const FolderError& error) {
    return std::unexpected(install_state_from_io_error(error));
}
std::unexpected<core::FfmpegInstallState> bad_install_folder() {
    return install_failure(Code::placing_failed, core::text_error(base::ErrorKind::InvalidInput, core::text::install_folder_not_valid));
}

bool cancelled(const FfmpegInstallRun& run) { return run.cancel != nullptr && run.cancel->load(); }

void report(const FfmpegInstallRun& run, const core::FfmpegInstallState& state) {
    if (run.progress) run.progress(state);
}

// The base folder and its missing ancestors, each made 0700.
FolderResult<void> make_base_folders(const fs::path& base) {
    struct stat st{};
    if (::stat(base.c_str(), &st) == 0) return {};
    if (base.has_parent_path() && base.parent_path() != base) {
        if (auto parent = make_base_folders(base.parent_path()); !parent) return parent;
    }
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(base::OsError::last_os());
    return {};
}

struct PlaceFolders {
    const SafeFolder& parent;
    OwnedFolder& download;
    ExtractionFolders& extraction;
};

// Downloads the archive into the download folder from the first address
// that gives the pinned bytes; the open archive file.
std::expected<base::UniqueFd, core::FfmpegInstallState> download_archive(const FfmpegInstallRun& run,
                                                                         OwnedFolder& download) {
    const core::FfmpegManifest& manifest = *run.manifest;
    const base::OsError no_address = core::text_error(base::ErrorKind::Other, core::text::download_address_missing);
    core::FfmpegInstallState last{.code = Code::download_failed, .text = no_address.display_text(), .reason = no_address};
    for (std::size_t i = 0; i < run.base_addresses.size(); ++i) {
        if (cancelled(run)) return install_failure(Code::cancelled);
        auto file = download.create_file("archive-" + std::to_string(i));
        if (!file) return folder_failure(file.error());
        core::Sha256 hash;
        auto digest = run_curl_download_with(
            run.curl, CurlDownload{.url = run.base_addresses[i] + std::string(manifest.archive_name),
                                   .output = file->get(),
                                   .expected_size = manifest.archive_size,
                                   .resume_offset = 0,
                                   .hash = &hash,
                                   .cancel = run.cancel,
                                   .progress = [&](std::uint64_t done, std::uint64_t total) {
                                       report(run, {.code = Code::downloading, .done = done, .total = total});
                                   }});
        if (!digest) {
            if (digest.error().kind == DownloadError::Kind::Cancelled) return install_failure(Code::cancelled);
            if (digest.error().kind == DownloadError::Kind::ToolFailed) return install_failure(Code::tool_missing, "curl");
            last = {.code = Code::download_failed, .text = digest.error().message, .reason = digest.error().reason};
            continue;
        }
        if (*digest == manifest.archive_sha256) return std::move(*file);
        last = {.code = Code::invalid_file};
    }
    return std::unexpected(last);
}

std::expected<void, core::FfmpegInstallState> download_and_place_ffmpeg(const FfmpegInstallRun& run,
                                                                        const PlaceFolders& folders) {
    const core::FfmpegManifest& manifest = *run.manifest;
    auto name = final_component_text(run.install_folder);
    if (!name) return std::unexpected(name.error());

    auto archive = download_archive(run, folders.download);
    if (!archive) return std::unexpected(archive.error());
    report(run, {.code = Code::verifying});

    if (auto made = make_folder_at(folders.download.fd(), "out"); !made) return folder_failure(made.error());
    base::UniqueFd download_copy(::fcntl(folders.download.fd(), F_DUPFD_CLOEXEC, 3));
    if (!download_copy) return folder_failure(base::OsError::last_os());
    const fs::path out_path = fs::path(folders.download.path()) / "out";
    auto out = OwnedFolder::open(out_path.string(), std::move(download_copy), "out");
    if (!out) return folder_failure(out.error());
    folders.extraction.extraction.emplace(std::move(*out));

    if (auto extracted = extract_ffmpeg_archive(std::move(*archive), manifest, *folders.extraction.extraction,
                                                *run.cancel);
        !extracted)
        return extracted;
    if (!ffmpeg_folder_verified(out_path, manifest.files)) return install_failure(Code::invalid_file);
    if (cancelled(run)) return install_failure(Code::cancelled);

    const std::string staging = unique_name(".download");
    if (auto staged = stage_extracted_folder(folders.parent, staging, manifest.files, folders.extraction); !staged)
        return folder_failure(staged.error());
    if (!ffmpeg_folder_verified(fs::path(folders.parent.path) / staging, manifest.files))
        return install_failure(Code::invalid_file);
    if (cancelled(run)) return install_failure(Code::cancelled);

    if (auto placed = rename_noreplace_at(folders.parent.fd.get(), staging, *name); !placed) {
        if (placed.error().error.code == EEXIST || placed.error().error.code == ENOTEMPTY)
            return install_failure(Code::placing_failed, core::text_error(base::ErrorKind::AlreadyExists, core::text::install_folder_exists, {{"path", run.install_folder.string()}}));
        return folder_failure(placed.error());
    }
    // The staged folder is the install folder now: dropped, never removed.
    folders.extraction.staged.reset();
    if (!ffmpeg_folder_verified(run.install_folder, manifest.files)) return install_failure(Code::invalid_file);
    return {};
}

} // namespace

FfmpegInstallResult run_ffmpeg_install(const FfmpegInstallRun& run) {
    const fs::path& install = run.install_folder;
    const core::FfmpegManifest& manifest = *run.manifest;
    // A complete copy is taken as it is: nothing is downloaded.
    if (ffmpeg_folder_verified(install, manifest.files)) {
        ffmpeg_run_copies().forget_failed_run(install);
        return install;
    }
    struct stat st{};
    if (::lstat(install.c_str(), &st) == 0)
        return install_failure(Code::placing_failed, core::text_error(base::ErrorKind::AlreadyExists, core::text::install_folder_exists, {{"path", install.string()}}));

    if (!final_component_text(install)) return bad_install_folder();
    const fs::path version_folder = install.parent_path();
    const fs::path tools_folder = version_folder.parent_path();
    const fs::path base = tools_folder.parent_path();
    if (version_folder == install || tools_folder == version_folder || base == tools_folder) return bad_install_folder();
    auto version_name = final_component_text(version_folder);
    auto tools_name = final_component_text(tools_folder);
    if (!version_name || !tools_name) return bad_install_folder();

    if (auto made = make_base_folders(base); !made) return folder_failure(made.error());
    auto opened = SafeFolder::open_base(base);
    if (!opened) return folder_failure(opened.error());
    auto tools = SafeFolder::descend(std::move(*opened), *tools_name);
    if (!tools) return folder_failure(tools.error());
    auto parent = SafeFolder::descend(std::move(*tools), *version_name);
    if (!parent) return folder_failure(parent.error());

    auto work = ToolWorkFolder::open();
    if (!work) return install_failure(Code::placing_failed, core::text_error(base::ErrorKind::Other, core::text::private_work_folder_unconfirmed));
    auto download = work->create_subfolder(unique_name("download"));
    if (!download) return install_failure(Code::placing_failed, core::text_error(base::ErrorKind::Other, core::text::work_folder_not_made));

    ExtractionFolders extraction;
    const auto placed = download_and_place_ffmpeg(run, {.parent = *parent, .download = *download, .extraction = extraction});
    if (extraction.staged) OwnedFolder::remove(std::move(*extraction.staged));
    if (extraction.extraction) OwnedFolder::remove(std::move(*extraction.extraction));
    OwnedFolder::remove(std::move(*download));
    if (!placed) return std::unexpected(placed.error());
    ffmpeg_run_copies().forget_failed_run(install);
    return install;
}

FfmpegInstallResult install_ffmpeg(const fs::path& base, const std::atomic<bool>& cancel,
                                   const FfmpegInstallProgress& progress) {
    const std::string_view key = core::ffmpeg_platform_key();
    const core::FfmpegManifest* manifest = active_ffmpeg_manifest(key);
    if (manifest == nullptr) return install_failure(Code::unsupported_platform);
    std::vector<std::string> bases;
    if (std::string address = ffmpeg_download_base(key); !address.empty()) bases.push_back(std::move(address));
    return install_ffmpeg_into({.install_folder = tool_install_dir(base, ffmpeg_tool_name, ffmpeg_build_version),
                                .manifest = manifest,
                                .base_addresses = std::move(bases),
                                .curl = curl_candidates,
                                .cancel = &cancel,
                                .progress = progress});
}

FfmpegInstallResult install_ffmpeg_into(const FfmpegInstallRun& run) {
    const fs::path& install = run.install_folder;
    if (!install.has_parent_path() || install.parent_path() == install) return bad_install_folder();
    const fs::path parent = install.parent_path();
    if (auto secured = secure_data_subfolder(parent); !secured) {
        if (secured.error().shared) return folder_failure(secured.error());
        return install_failure(Code::placing_failed, parent.string() + ": " + secured.error().error.display_text());
    }
    return run_ffmpeg_install(run);
}

bool ffmpeg_install_present(const fs::path& base) {
    const core::FfmpegManifest* manifest = active_ffmpeg_manifest(core::ffmpeg_platform_key());
    if (manifest == nullptr) return false;
    return ffmpeg_folder_matches_manifest(tool_install_dir(base, ffmpeg_tool_name, ffmpeg_build_version),
                                          manifest->files);
}

} // namespace vorna::platform
