#pragma once
// The items of a selection of paths as the compress command needs them:
// whether each exists, is a folder, and how large it is.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/text/localized_message.h"
#include "core/text/text_ids.h"
#include "core/text/ui_language.h"

namespace vorna::core {

struct PathItem {
    std::string path;
    std::string name;        // last component of the path
    std::uint64_t size = 0;  // 0 for a folder
    bool is_dir = false;
    bool operator==(const PathItem&) const = default;
};

struct PathFailure {
    std::string path;
    LocalizedMessage message;  // text::item_not_found when the item does not exist, else text::item_unreadable
    bool operator==(const PathFailure&) const = default;
};

struct StattedPaths {
    std::vector<PathItem> items;
    std::vector<PathFailure> failures;
};

// Each path once, links followed, in order. A path whose text equals an item
// already read is skipped; a failing path fails every time it is given.
StattedPaths stat_paths(std::span<const std::string> paths);

// The name of the only item, else the word for an archive in the language:
// the default name of a new archive.
std::string archive_base_name(std::span<const PathItem> items, UiLanguage language);

std::vector<std::string> item_paths(std::span<const PathItem> items);

}  // namespace vorna::core
