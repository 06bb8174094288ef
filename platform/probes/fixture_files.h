// The files a scripted run builds in its test folder: folders with their
// missing parents, text files, symbolic links, a test tone, and the check
// that links can be made at all. Callers check first that every path lies
// inside the run's root folder.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "core/fs/item_kind.h"

namespace vorna::platform {

// Creates the folder with all its missing parents. The identities of the
// folders this call created, innermost first; a folder that existed before
// is never among them, and one that cannot be opened again is left out.
std::expected<std::vector<core::FileIdentity>, base::OsError> make_folder_tree(std::string_view path);

// Creates or truncates the file and writes the bytes whole: what was there
// is replaced.
std::expected<void, base::OsError> write_file_replacing(std::string_view path, std::string_view bytes);

std::expected<void, base::OsError> make_symbolic_link(std::string_view path, std::string_view target);

// A mono 16-bit PCM WAV at 44100 samples per second: the 44-byte header and
// the sine samples at amplitude 0.02. A negative duration counts as none.
std::string build_test_tone_wav(double seconds, double hz);

// Whether a link can be made in the folder: a link to the folder itself is
// made at a free probe name and removed again. None when no free name was
// found; otherwise the error of the link's creation, if any.
std::optional<std::expected<void, base::OsError>> probe_link_support(std::string_view folder);

} // namespace vorna::platform
