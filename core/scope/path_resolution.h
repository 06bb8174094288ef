// Where a path really leads, found one component at a time so that the
// caller can stop at any folder on the way; moving a path from one root to
// another; and the plain-name components of a path inside a folder.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/fs_error.h"

namespace vorna::core {

// Links followed per resolution; the next one fails it.
inline constexpr int max_followed_links = 40;

// The components of a path the standard way: a leading "/" gives "/";
// repeated and trailing separators and "." are dropped, except a "." that
// begins a relative path; ".." and names are kept.
std::vector<std::string> standard_components(std::string_view path);

// The folder reached so far; false stops the resolution.
using AllowsFolder = std::function<bool(std::string_view folder)>;
// The path of the next step; true stops the resolution.
using StopsAt = std::function<bool(std::string_view path)>;

// The resolved path, or none when a callback stopped the walk. Fails with
// the error of a status or link read, for "." or ".." after something that is
// not a folder, for the 41st link, and for a NUL byte in the path.
FsResult<std::optional<std::string>> resolve_path_stepwise(std::string_view path, const AllowsFolder& allows_folder,
                                                           const StopsAt& stops_at);

// The path moved from from_root to to_root, when it is from_root or lies
// below it (trailing "/" of the roots ignored).
std::optional<std::string> rebase_path(std::string_view path, std::string_view from_root, std::string_view to_root);

// The target of the link at a path given as a C string.
FsResult<std::string> read_link_text(const std::string& c_path);

// The C library's real path, invalid UTF-8 replaced; none for a text with a
// NUL byte or when it cannot be resolved.
std::optional<std::string> real_path_text(std::string_view path);

// The components after the first `skip` (passed over unchecked), as long as
// they are plain names. A root, "." or ".." ends them and leaves an
// InvalidInput error "폴더 안의 파일이 아닙니다." in the error slot.
class SingleNameComponents {
public:
    SingleNameComponents(std::span<const std::string> components, std::size_t skip, std::optional<FsError>& error)
        : components_(components), skip_(skip), error_(&error) {}

    std::optional<std::string_view> next();

private:
    std::span<const std::string> components_;
    std::size_t skip_;
    std::size_t at_ = 0;
    bool ended_ = false;
    std::optional<FsError>* error_;
};

inline SingleNameComponents expect_single_name_component(std::span<const std::string> components, std::size_t skip,
                                                         std::optional<FsError>& error) {
    return SingleNameComponents(components, skip, error);
}

} // namespace vorna::core
