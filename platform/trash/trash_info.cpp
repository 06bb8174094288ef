#include "platform/trash/trash_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "base/percent_encoding.h"
#include "base/unique_fd.h"
#include "core/clipboard/clipboard_files.h"
#include "core/fs/bounded_read.h"
#include "core/path/path.h"

namespace vorna::platform {

namespace {

bool has_dot_dot(std::string_view path) {
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (path.substr(at, end - at) == "..") return true;
        at = end + 1;
    }
    return false;
}

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool same_fields(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Seconds since the epoch of the calendar fields read as UTC.
std::time_t utc_seconds(const std::tm& fields) {
    const std::int64_t year = fields.tm_year + 1900 - (fields.tm_mon < 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t month = fields.tm_mon + 1;
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + fields.tm_mday - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const std::int64_t days = era * 146'097 + day_of_era - 719'468;
    return static_cast<std::time_t>(days * 86'400 + fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec);
}

} // namespace

std::string trash_info_text(std::string_view origin, std::time_t deleted) {
    std::tm local{};
    ::localtime_r(&deleted, &local);
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return "[Trash Info]\nPath=" + core::percent_encode_path(origin) + "\nDeletionDate=" + date + "\n";
}

std::optional<std::string> read_trash_info_at(int info_folder, std::string_view name) {
    // Regular files only, opened without waiting, so a planted FIFO cannot hold the listing up.
    auto text = core::read_regular_file_at(info_folder, std::string(name) + std::string(trash_info_suffix),
                                           max_trash_info_size, core::FinalLink::refuse);
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::optional<std::string_view> trash_info_value(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return line.substr(key.size() + 1);
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

bool origin_within_trash_volume(std::string_view origin, const std::optional<std::string>& top) {
    if (!origin.starts_with('/')) return false;
    if (!top) return true;
    return !has_dot_dot(origin) && core::path_within(origin, *top);
}

std::optional<std::string> trash_origin_from_value(std::string_view value, const std::optional<std::string>& top) {
    auto decoded = base::percent_decode(value);
    if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
    std::string origin;
    if (decoded->starts_with('/')) {
        origin = std::move(*decoded);
    } else {
        if (!top || has_dot_dot(*decoded)) return std::nullopt;
        const std::string_view relative = *decoded;
        origin = relative.empty() ? *top : core::join_path(*top, relative);
    }
    if (!origin_within_trash_volume(origin, top)) return std::nullopt;
    return origin;
}

std::optional<double> trash_deletion_time(std::string_view value) {
    const std::string text(trim(value));
    std::tm wanted{};
    const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &wanted);
    if (!end || *end != '\0') return std::nullopt;
    // mktime would re-read the zone on every call; the fields read as UTC,
    // shifted by the zone's offsets a day either side, give every local
    // reading of the moment (two in a repeated hour, none in a skipped one)
    // with localtime_r alone, which keeps the zone it has loaded.
    const std::time_t as_utc = utc_seconds(wanted);
    std::optional<std::time_t> earliest;
    for (const std::time_t probe : {as_utc - 86'400, as_utc + 86'400}) {
        std::tm around{};
        if (!::localtime_r(&probe, &around)) continue;
        const std::time_t at = as_utc - around.tm_gmtoff;
        std::tm back{};
        if (!::localtime_r(&at, &back) || !same_fields(back, wanted)) continue;
        if (!earliest || at < *earliest) earliest = at;
    }
    if (!earliest) return std::nullopt;
    return static_cast<double>(*earliest);
}

} // namespace vorna::platform
