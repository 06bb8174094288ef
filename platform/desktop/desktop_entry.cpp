#include "platform/desktop/desktop_entry.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>

#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/naming/unicode.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"
#include "platform/app_env/data_folder.h"
#include "platform/desktop/program_start.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

namespace vorna::platform {

namespace {

using base::OsError;

constexpr std::string_view desktop_suffix = ".desktop";

std::vector<std::string> split_at_char(std::string_view text, char at) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(at, start);
        pieces.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

// How well a Name[tag] fits: 2 the whole locale, 1 its language, 0 not at all.
int locale_priority(std::string_view tag, std::string_view locale, std::string_view language) {
    std::string underscored(tag);
    std::ranges::replace(underscored, '-', '_');
    if (underscored == locale) return 2;
    if (!language.empty() && tag == language) return 1;
    return 0;
}

} // namespace

DesktopEntry parse_desktop_entry(std::string_view content, std::string_view raw_locale) {
    std::string locale(raw_locale.substr(0, raw_locale.find_first_of("@.")));
    std::ranges::replace(locale, '-', '_');
    const std::string language = locale.substr(0, locale.find('_'));

    DesktopEntry entry;
    int best_priority = 0;
    bool inside = false;
    for (const auto& raw_line : split_at_char(content, '\n')) {
        const std::string line = core::trim_white_space(raw_line);
        if (line.starts_with('[')) {
            inside = line == "[Desktop Entry]";
            continue;
        }
        if (!inside || line.empty() || line.starts_with('#')) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = core::trim_white_space(std::string_view(line).substr(0, equals));
        std::string value = core::trim_white_space(std::string_view(line).substr(equals + 1));
        if (key == "Name") {
            entry.name = std::move(value);
        } else if (key == "Icon") {
            entry.icon = std::move(value);
        } else if (key == "Exec") {
            entry.exec = std::move(value);
        } else if (key == "GenericName") {
            entry.generic_name = std::move(value);
        } else if (key == "Type") {
            entry.is_application = value == "Application";
        } else if (key == "Hidden" || key == "NoDisplay") {
            entry.hidden = entry.hidden || value == "true";
        } else if (key.size() > 6 && key.starts_with("Name[") && key.ends_with(']')) {
            const int priority = locale_priority(std::string_view(key).substr(5, key.size() - 6), locale, language);
            if (priority > best_priority) {
                best_priority = priority;
                entry.localized_name = std::move(value);
            }
        }
    }
    return entry;
}

std::vector<std::string> xdg_data_dirs() {
    std::vector<std::string> folders;
    const auto add = [&](std::string folder) {
        if (folder.starts_with('/')) folders.push_back(std::move(folder));
    };
    if (const auto data_home = env_value("XDG_DATA_HOME")) {
        add(*data_home);
    } else if (const auto home = env_value("HOME"); home && !home->empty()) {
        add(core::join_path(*home, ".local/share"));
    }
    auto data_dirs = env_value("XDG_DATA_DIRS");
    if (!data_dirs || !base::is_valid_utf8(*data_dirs)) data_dirs = "/usr/local/share:/usr/share";
    for (auto& piece : split_at_char(*data_dirs, ':')) {
        if (!piece.empty()) add(std::move(piece));
    }
    add("/var/lib/flatpak/exports/share");
    return folders;
}

std::vector<std::string> split_exec_line(std::string_view text) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    const auto finish = [&] {
        if (!current.empty()) arguments.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        // A byte that starts no valid character is kept as it is.
        const std::size_t length = std::max<std::size_t>(base::decode_utf8(text, at, code), 1);
        const std::string_view character = text.substr(at, length);
        at += length;
        if (code == U'"') {
            quoted = !quoted;
        } else if (code == U'\\' && quoted) {
            if (at < text.size()) {
                char32_t next = 0;
                const std::size_t next_length = std::max<std::size_t>(base::decode_utf8(text, at, next), 1);
                current.append(text.substr(at, next_length));
                at += next_length;
            }
        } else if (!quoted && core::is_white_space(code)) {
            finish();
        } else {
            current.append(character);
        }
    }
    finish();

    std::vector<std::string> kept;
    for (auto& argument : arguments) {
        if (argument.size() == 2 && argument[0] == '%') continue;
        std::string unescaped;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            unescaped.push_back(argument[i]);
            if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
        }
        kept.push_back(std::move(unescaped));
    }
    return kept;
}

std::string preferred_locale() {
    if (const auto language = env_value("LANGUAGE")) {
        for (const auto& piece : split_at_char(*language, ':')) {
            if (!piece.empty()) return piece;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = env_value(name); value && !value->empty()) return *value;
    }
    return {};
}

std::expected<std::string, OsError> read_desktop_file(const std::string& path) {
    auto text = core::read_regular_file(path, desktop_file_limit, core::FinalLink::follow);
    if (!text) return std::unexpected(text.error());
    if (!base::is_valid_utf8(*text))
        return std::unexpected(OsError::with_message(base::ErrorKind::InvalidData,
                                                     "stream did not contain valid UTF-8"));
    return std::move(*text);
}

std::vector<AppEntry> list_applications(std::string_view locale) {
    std::vector<std::string> seen;
    std::vector<AppEntry> result;
    for (const auto& data_folder : xdg_data_dirs()) {
        const std::string folder = core::join_path(data_folder, "applications");
        DIR* listing = ::opendir(folder.c_str());
        if (!listing) continue;
        std::vector<std::string> names;
        while (const dirent* item = ::readdir(listing)) {
            const std::string_view name(item->d_name);
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(listing);
        std::ranges::sort(names);

        for (const auto& raw_name : names) {
            const std::string file_name = base::utf8_lossy(raw_name);
            if (file_name.size() < desktop_suffix.size() || !file_name.ends_with(desktop_suffix)) continue;
            // Claimed before reading: a user's hidden copy hides the system's.
            if (std::ranges::find(seen, file_name) != seen.end()) continue;
            seen.push_back(file_name);

            const std::string path = core::join_path(folder, raw_name);
            const auto text = read_desktop_file(path);
            if (!text) continue;
            const DesktopEntry entry = parse_desktop_entry(*text, locale);
            if (!entry.name || entry.hidden || !entry.is_application || !entry.exec) continue;

            std::string id = file_name;
            while (id.ends_with(desktop_suffix)) id.resize(id.size() - desktop_suffix.size());
            const std::string short_id = id.substr(id.rfind('.') == std::string::npos ? 0 : id.rfind('.') + 1);

            AppEntry app;
            app.path = base::utf8_lossy(path);
            app.name = entry.localized_name.value_or(*entry.name);
            for (const std::optional<std::string>& candidate :
                 {std::optional(app.name), entry.name, entry.generic_name, std::optional(short_id)}) {
                if (candidate && !candidate->empty() && std::ranges::find(app.search_names, *candidate) ==
                                                            app.search_names.end())
                    app.search_names.push_back(*candidate);
            }
            app.icon = entry.icon;
            app.system = app.path.starts_with("/usr/");
            result.push_back(std::move(app));
        }
    }
    return result;
}

std::expected<void, OsError> launch_application(const AppEntry& app) {
    const auto text = read_desktop_file(app.path);
    if (!text) return std::unexpected(text.error());
    const DesktopEntry entry = parse_desktop_entry(*text, "");
    const auto arguments = entry.exec ? split_exec_line(*entry.exec) : std::vector<std::string>{};
    if (arguments.empty()) return std::unexpected(core::text_error(base::ErrorKind::Other, core::text::launch_command_missing));
    return launch_detached(arguments.front(), std::span(arguments).subspan(1));
}

} // namespace vorna::platform
