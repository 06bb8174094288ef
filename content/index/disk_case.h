// A folder path as typed or remembered, respelled with the letter case of
// the entries on disk, so that on a case-insensitive local file system a
// folder named in another case gets the same index key as the stored one.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vorna::content {

// Inside a root, on a remote mount, past a missing entry, or where a folder
// holds two names of one spelling, the path stays as typed. Never fails: the
// worst answer is the input in native form.
std::string match_disk_case(std::string_view path, std::span<const std::string> roots);

}  // namespace vorna::content
