// Containment tests of many paths against one list of roots: each root's
// compared forms are taken once, and a path is brought into the compared form
// once however many roots and tests it meets. The answers are those of
// `path_within` and `path_within_root_by`.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope/real_scope.h"

namespace vorna::core {

// A path and its `trimmed_native_path`, borrowed when the path is in that
// form already (as the paths a walk builds are).
class ComparedPath {
public:
    explicit ComparedPath(std::string_view path);
    ComparedPath(const ComparedPath&) = delete;
    ComparedPath& operator=(const ComparedPath&) = delete;

    std::string_view given() const { return given_; }
    std::string_view compared() const { return compared_; }
    // Neither a drive-letter nor a UNC path.
    bool posix() const { return posix_; }

private:
    std::string_view given_;
    std::string owned_;
    std::string_view compared_;
    bool posix_ = true;
};

class PreparedRoots {
public:
    PreparedRoots() = default;
    explicit PreparedRoots(std::span<const std::string> roots);

    bool empty() const { return roots_.empty(); }
    // `path_within` of the path under one of the roots.
    bool hold_exactly(const ComparedPath& path) const;
    // `path_within_root_by` of the path under one of the roots, tried in order.
    bool hold_by(const ComparedPath& path, const SameEntry& same) const;
    // No root lies at, above or below the absolute folder in any letter case.
    // Both tests above need a path's leading pieces to fold to a root, and a
    // child of the folder has the folder's pieces and one name more: so then
    // neither holds any child of it, whatever the name and whatever the disk
    // holds, and a walk may take its children without asking.
    bool clear_of(std::string_view folder) const;

private:
    struct Root {
        std::string text;     // as given
        std::string compared; // trimmed_native_path
        std::string trimmed;  // compared without its trailing "/" ("" for "/")
        std::string folded;   // trimmed, ASCII lowered (plain roots only)
        std::string any_case; // fold_path_case without its trailing "/" (POSIX roots only)
        std::size_t pieces = 0;
        // A POSIX root of ASCII text: tested here rather than by the general functions.
        bool posix = false;
        bool plain = false;
    };
    bool holds_by(const Root& root, const ComparedPath& path, const SameEntry& same) const;

    std::vector<Root> roots_;
};

} // namespace vorna::core
