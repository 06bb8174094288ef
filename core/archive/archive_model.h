// The records every archive operation shares: a member as the listing shows
// it, the task the archive sheet hands to the core, and the titles and
// default names that go with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/text/ui_language.h"

namespace vorna::core {

struct ArchiveEntry {
    std::optional<std::uint64_t> index;  // absent for a folder only implied by members under it
    std::optional<std::int64_t> modified; // seconds since the Unix epoch
    std::string path;                     // safe relative path, "/"-joined
    std::uint64_t size = 0;
    bool is_dir = false;
    bool is_file = false;
    bool encrypted = false;
    bool hidden = false; // macOS metadata, listed but never browsed

    bool operator==(const ArchiveEntry&) const = default;
};

struct ArchiveTask {
    struct Compress {
        std::vector<std::string> items;
        std::string destination;
        std::string name; // as typed; may be empty or blank
    };
    struct Extract {
        std::string archive;
        std::string destination;
        std::optional<std::string> password;
    };
    struct ExtractEntry {
        std::string archive;
        std::string entry;
        std::string destination;
        std::optional<std::string> password;
    };
    struct ExtractHere {
        std::string archive;
        std::optional<std::string> password;
    };

    std::variant<Compress, Extract, ExtractEntry, ExtractHere> task;

    // The title of the message shown when the task fails.
    std::string failure_title(UiLanguage language) const;
};

// The title of the progress layer while the task runs.
std::string archive_task_title(const ArchiveTask& task, UiLanguage language);

// The name a new archive of these items gets: the single item's file name,
// or the localized "Archive".
std::string default_archive_name(const std::vector<std::string>& items, UiLanguage language);

// The last component of a path when it is a plain name (not ".", ".." or
// missing; trailing "/" and "/." name the folder before them), as its bytes.
std::optional<std::string> normal_file_name_bytes(std::string_view path);
// The same name lossily decoded as UTF-8, for a text that shows it.
std::optional<std::string> normal_file_name(std::string_view path);

} // namespace vorna::core
