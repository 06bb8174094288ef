// Runs the listing effects of a window's screen state on the file system and
// answers with the command that carries the result back. Called on a
// background task; everything else about the screen state stays pure.
#pragma once

#include <optional>

#include "core/fs/local_file_system.h"
#include "core/locations/location_listing.h"
#include "core/screen/screen_command.h"
#include "core/screen/screen_effect.h"

namespace vorna::core {

// LoadChildren answers ChildrenLoaded (no entries when the folder cannot be
// read); LoadListing is listed as by `run_os_listing_effect` without sources
// (no tags, no Trash); any other effect: none.
std::optional<ScreenCommand> run_load_listing(UiLanguage language, const LocalFileSystem& fs,
                                              const ScreenEffect& effect);

// The one runner of LoadListing: every location through `list_os_location`,
// with the tags of its entries; other effects go to `run_load_listing`.
std::optional<ScreenCommand> run_os_listing_effect(UiLanguage language, const LocalFileSystem& fs,
                                                   const OsSources& sources, const ScreenEffect& effect);

} // namespace vorna::core
