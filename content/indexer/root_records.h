// Every indexed root leaves one "root:" record in the index's meta table: the
// real folder its path led to when it was first indexed. A root whose path
// has come to lead elsewhere (replaced by a link, another disk mounted in
// its place) is refused until it leads there again or is removed and added.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "content/index/content_index.h"

namespace vorna::content {

inline constexpr std::string_view root_record_prefix = "root:";
inline constexpr std::string_view root_moved_message =
    "색인 폴더가 등록할 때와 다른 곳을 가리켜 색인하지 않습니다. 폴더를 빼고 다시 추가하십시오. (";

std::string root_record_key(std::string_view root);

// The canonical folder of the root, registering it on first sight; none when
// the root does not resolve now (missing, unreadable, a NUL in its text),
// which is not an error: nothing is read or written then.
IndexResult<std::optional<std::string>> check_root_identity(ContentIndex& index, const std::atomic<bool>& stopped,
                                                            std::string_view root);

} // namespace vorna::content
