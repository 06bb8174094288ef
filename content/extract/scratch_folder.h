// Private scratch folders for the temporary files of media extraction (a
// copy of the media file, one grabbed frame), and the copy itself. A
// folder is created owner-only under the system's temporary folder and
// removed with its content when its owner is dropped.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/os_error.h"
#include "base/unique_fd.h"

namespace vorna::content {

// Creates "vorna-<pid>-<counter>-<time nonce>" with mode 0700 in $TMPDIR (or
// /tmp); an existing folder or any other failure is returned, never retried.
std::expected<std::string, base::OsError> make_scratch_folder();

// Owns a scratch folder: dropping it removes the folder and everything in
// it, never following links.
class ScratchFolder {
  public:
    explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
    ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    ScratchFolder& operator=(ScratchFolder&& other) noexcept;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::string& path() const { return path_; }

  private:
    void remove();
    std::string path_;
};

std::expected<ScratchFolder, base::OsError> create_scratch_folder();

// A private copy of a media file that the media tools can read while the
// original changes or vanishes.
struct ScratchCopy {
    ScratchFolder folder;
    std::string path; // "media." and the kept extension, inside the folder
};

inline constexpr std::uint64_t scratch_copy_limit = 8ull * 1024 * 1024 * 1024;

// Copies the file open at `fd` (owned, closed on every path) into a fresh
// scratch folder. Nothing (a skip) when the name has no usable extension
// or the file is larger than 8 GiB; I/O failures are errors.
std::expected<std::optional<ScratchCopy>, base::OsError> copy_to_scratch(base::UniqueFd fd, std::string_view path);

// The extension a scratch copy keeps: the ASCII letters and digits of the
// name's extension, at most eight, lower-cased; empty when none qualify.
std::string scratch_extension(std::string_view path);

} // namespace vorna::content
