// Creating a file only where nothing is yet: what the migration writes may
// never replace what the user or an earlier run already has.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/store/store_error.h"

namespace vorna::core {

enum class NewFileOutcome : std::uint8_t { created, already_there };

// A bare name, which names no folder, fails with "저장 폴더가 없음". When
// anything is at the path (a dangling link too), nothing is written.
// Otherwise the missing parent folders are made ("저장 폴더가 없음" when the
// path has none), the bytes go to a hidden temporary file of this process
// beside the target (".name.<pid>.<n>.import.tmp", created exclusively so
// that nothing already at that name is written through), flushed to the
// disk, and that file is hard-linked to the target: a file that appeared
// there meanwhile stays and counts as already there. The temporary file is
// removed whatever happened, and so are the temporary files of this name
// that processes no longer running left behind (a run that was killed).
// before_link runs just before the link; tests put a file at the target there.
std::expected<NewFileOutcome, StoreError> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                                         const std::function<void()>& before_link = {});

// A plain file (not followed through a link) at the path holds exactly these bytes.
bool file_holds_exactly(const std::filesystem::path& path, std::string_view bytes);

} // namespace vorna::core
