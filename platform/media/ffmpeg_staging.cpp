#include "platform/media/ffmpeg_staging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/fs/plain_file_name.h"
#include "platform/core_os/safe_delete.h"
#include "platform/media/exact_copy.h"

namespace vorna::platform {

namespace {

std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    path += name;
    return path;
}

std::unexpected<FolderError> refuse(FolderError error) { return std::unexpected(std::move(error)); }

FolderResult<void> copy_into(OwnedFolder& staged, const OwnedFolder& extraction,
                             std::span<const core::FfmpegManifestFile> files) {
    for (const core::FfmpegManifestFile& file : files) {
        if (auto plain = core::check_plain_file_name(file.name); !plain) return refuse(plain.error());
        auto created = staged.create_file(file.name);
        if (!created) return refuse(created.error());
        if (auto copied = copy_exact(joined(extraction.path(), file.name), created->get(), file.size); !copied)
            return refuse(copied.error());
        int changed = 0;
        do {
            changed = ::fchmod(created->get(), file.executable ? 0755 : 0644);
        } while (changed != 0 && errno == EINTR);
        if (changed != 0) return refuse(base::OsError::last_os());
    }
    return {};
}

} // namespace

FolderResult<void> stage_extracted_folder(const SafeFolder& parent, std::string_view temporary_name,
                                          std::span<const core::FfmpegManifestFile> files, ExtractionFolders& folders) {
    if (!folders.extraction)
        return refuse(base::OsError::with_message(base::ErrorKind::Other, staging_text::no_extraction_folder));
    if (auto plain = core::check_plain_file_name(temporary_name); !plain) return refuse(plain.error());
    auto source = name_to_c_text(folders.extraction->path());
    if (!source) return refuse(source.error());
    auto target = name_to_c_text(temporary_name);
    if (!target) return refuse(target.error());

    // A move within one file system keeps the very folder the files were
    // checked in; across file systems the rename fails and the files are copied.
    if (::renameat2(AT_FDCWD, source->c_str(), parent.fd.get(), target->c_str(), RENAME_NOREPLACE) == 0) {
        base::UniqueFd parent_copy(::fcntl(parent.fd.get(), F_DUPFD_CLOEXEC, 3));
        if (!parent_copy) return refuse(base::OsError::last_os());
        folders.extraction->moved_to(std::move(parent_copy), std::string(temporary_name),
                                     joined(parent.path, temporary_name));
        folders.staged.emplace(std::move(*folders.extraction));
        folders.extraction.reset();
        return {};
    }

    if (auto made = make_folder_at(parent.fd.get(), temporary_name); !made) return made;
    base::UniqueFd parent_copy(::fcntl(parent.fd.get(), F_DUPFD_CLOEXEC, 3));
    if (!parent_copy) return refuse(base::OsError::last_os());
    auto staged = OwnedFolder::open(joined(parent.path, temporary_name), std::move(parent_copy), std::string(temporary_name));
    if (!staged) return refuse(staged.error());
    folders.staged.emplace(std::move(*staged));
    if (auto checked = SafeFolder::open_child(parent, temporary_name, false); !checked) return refuse(checked.error());
    return copy_into(*folders.staged, *folders.extraction, files);
}

} // namespace vorna::platform
