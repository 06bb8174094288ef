// The optional search downloads of this run behind the `OptionalDownloads`
// global: what the disk lacks, read on the background executor and kept
// (the windows read the kept answer while they draw), the installs' live
// states, and the start of what is missing.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "core/fs/local_file_system.h"
#include "kelv/app/app.h"

namespace vorna::ui {

// Sets the global, reading the disk once first (start-up, before a window).
// The downloads go below the data folder (none: nothing starts); a model
// install that placed files restarts the index service over `fs`.
void set_up_optional_downloads(kelv::App& app, std::optional<std::filesystem::path> data_folder,
                               std::shared_ptr<const core::LocalFileSystem> fs);

} // namespace vorna::ui
