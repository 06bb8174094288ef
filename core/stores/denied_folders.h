// The folders an index run could not read, kept per indexed root so the user
// can be told how many were left out, and reduced to the outermost ones so a
// refused folder and its insides count once.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

struct DeniedFolders {
    std::string root;
    std::vector<std::string> folders;
    bool operator==(const DeniedFolders&) const = default;
};

// At most one record per root, sorted by root and then by folders (bytes).
// Roots are the same when they are `path_text_eq` once every trailing "/"
// and "\" is gone, so "/data/" and "/data" share a record.
class DeniedFoldersByRoot {
public:
    // Replaces the root's record, also by one with no folders.
    void set(std::string_view root, std::span<const std::string> folders);
    std::vector<std::string> roots() const;
    const std::vector<DeniedFolders>& records() const { return records_; }

private:
    std::vector<DeniedFolders> records_;
};

// The outermost distinct paths, sorted by bytes: a path goes when an equal
// path or one of its ancestors ("/a" for "/a/b", not for "/ab"; "/" for every
// absolute path) is kept.
std::vector<std::string> distinct_path_set(std::span<const std::string> paths);

} // namespace vorna::core
