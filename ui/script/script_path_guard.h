// The guard every scripted step passes a path through before it changes
// anything on disk: the path must lie inside the run's root folder.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vorna::ui {

// Nothing when the path lies inside the root (links resolved; a path that
// does not exist yet counts by its nearest existing ancestor), otherwise
// "{path}은(는) 시나리오 폴더 밖입니다" with the path as given.
std::expected<void, std::string> resolve_script_path(std::string_view path, std::string_view root);
std::string outside_root_text(std::string_view path);

} // namespace vorna::ui
