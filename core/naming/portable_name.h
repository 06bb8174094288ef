#pragma once
// Whether a new file name can be used on every platform the user may copy it to.
#include <optional>
#include <string_view>

namespace vorna::core {

enum class NameIssue { unusable };

// None when the name is usable.
std::optional<NameIssue> portable_name_issue(std::string_view name);

}  // namespace vorna::core
