// The fixed forms in which the content index stores and compares paths.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

// Native form, separator runs collapsed, NFC, full lower case: the form in
// which roots and scope folders are matched.
std::string normalize_index_path(std::string_view path);

// True when both paths have byte-identical normalised forms.
bool index_paths_equal(std::string_view a, std::string_view b);

// The half-open byte range [lower, upper) of the paths stored strictly below
// a folder: the folder without trailing separators plus the separator, and
// plus the character after it ("/" and "0", "\" and "]").
struct FolderRange {
    std::string lower;
    std::string upper;
};
FolderRange index_folder_key(std::string_view folder);

// The range that covers every stored path: "" up to U+10FFFF.
FolderRange whole_index_range();

// The absolute (or empty) entries that lie inside no other entry, in order.
std::vector<std::string> outermost_roots(std::span<const std::string> folders);

}  // namespace vorna::content
