// Runs the listing effects of a window's screen state on the file system and
// answers with the command that carries the result back. Called on a
// background task; everything else about the screen state stays pure.
#pragma once

#include <optional>

#include "core/fs/local_file_system.h"
#include "core/screen/screen_command.h"
#include "core/screen/screen_effect.h"

namespace vorna::core {

// LoadListing answers ListingLoaded or ListingFailed with the effect's tab id
// and token; LoadChildren answers ChildrenLoaded (no entries when the folder
// cannot be read); any other effect: none. The language is the catalog's
// index: 0 ko, 1 en, 2 ja, 3 es, 4 fr, 5 de.
std::optional<ScreenCommand> run_load_listing(int language, const LocalFileSystem& fs, const ScreenEffect& effect);

} // namespace vorna::core
