// The ".trashinfo" record of a trashed item: writing it, reading it from a
// trash folder (bounded, never through a link) and taking its origin and
// deletion time apart. A volume trash's origin is kept inside its volume.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::platform {

inline constexpr std::string_view trash_info_suffix = ".trashinfo";
// Far above any real record (a percent-encoded path of the longest allowed
// length), small enough that a planted file costs nothing to refuse.
inline constexpr std::size_t max_trash_info_size = 64 * 1024;

// "[Trash Info]", "Path=" and the percent-encoded origin, "DeletionDate=" and
// the local time, each line ended by a line feed.
std::string trash_info_text(std::string_view origin, std::time_t deleted);

// The whole record of `name` + ".trashinfo" in the open info folder; none
// when it is missing, not a regular file (a link is not followed), larger
// than the limit or unreadable.
std::optional<std::string> read_trash_info_at(int info_folder, std::string_view name);

// The value of the first line starting with `key` + "=", one carriage
// return before the line feed dropped.
std::optional<std::string_view> trash_info_value(std::string_view text, std::string_view key);

// The origin of a record's "Path=" value: percent-decoded once (a broken
// escape, a NUL or bytes that are not UTF-8 give none). In the home trash
// (no top) only an absolute value gives an origin. In a volume trash a
// relative value lies below top; an absolute one must already lie there; a
// ".." component gives none, so a planted record cannot send an item
// elsewhere.
std::optional<std::string> trash_origin_from_value(std::string_view value, const std::optional<std::string>& top);

// Whether an origin may be used by the trash whose volume top is given: any
// absolute path for the home trash, a path below top without ".." for a
// volume.
bool origin_within_trash_volume(std::string_view origin, const std::optional<std::string>& top);

// A "DeletionDate=" value (white space around it ignored) as seconds since
// the epoch, read as local time; a repeated local time takes the earlier
// instant, a skipped one or any other text gives none.
std::optional<double> trash_deletion_time(std::string_view value);

} // namespace vorna::platform
