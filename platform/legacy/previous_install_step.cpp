#include "platform/legacy/previous_install_step.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "base/utf8.h"
#include "content/sqlite/connection.h"
#include "content/sqlite/statement.h"
#include "core/fs/bounded_read.h"
#include "core/json/json_reader.h"
#include "core/migration/import_report.h"

namespace vorna::platform {
namespace {

using Item = core::PreviousInstallItem;
using S = core::SnapshotSection;

// A profile file is read whole; what is larger than the migration reads is
// an unreadable file, not a stall.
constexpr std::size_t max_profile_file = std::size_t{16} << 20;

enum class FileRead { missing, failed };

std::expected<std::string, FileRead> read_profile_file(const std::filesystem::path& path, const LogLine& log) {
    auto bytes = core::read_regular_file(path.native(), max_profile_file, core::FinalLink::follow);
    if (bytes) return std::move(*bytes);
    if (bytes.error().code == ENOENT) return std::unexpected(FileRead::missing);
    log("previous install: " + path.string() + " unreadable: " + bytes.error().display_text());
    return std::unexpected(FileRead::failed);
}

// The index settings of the profile's own index database: none to fall back
// to the settings file, or the failure.
std::expected<std::optional<core::LegacyIndexLists>, std::string> database_index(const std::filesystem::path& db) {
    struct stat st{};
    if (::stat(db.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(std::string(std::strerror(errno)));
    }
    auto connection = content::Connection::open(db.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!connection) return std::unexpected(connection.error().display_text());
    bool has_table = false;
    const content::SqlValue name[] = {content::SqlValue(std::string("configuration"))};
    auto table = content::for_each_row(*connection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1",
                                       name, [&](const content::Statement&) -> content::IndexResult<void> {
                                           has_table = true;
                                           return {};
                                       });
    if (!table) return std::unexpected(table.error().display_text());
    if (!has_table) return std::nullopt;
    std::optional<std::string> settings;
    auto row = content::for_each_row(*connection, "SELECT settings FROM configuration WHERE id = 1", {},
                                     [&](const content::Statement& statement) -> content::IndexResult<void> {
                                         if (settings) return {};
                                         auto text = statement.column_text(0);
                                         if (!text) return std::unexpected(text.error());
                                         settings = std::move(*text);
                                         return {};
                                     });
    if (!row) return std::unexpected(row.error().display_text());
    if (!settings) return std::nullopt;
    if (!base::is_valid_utf8(*settings)) return std::unexpected(std::string("settings are not UTF-8"));
    auto value = core::json::parse_json_value(*settings);
    if (!value) return std::unexpected(value.error().text());
    auto list = [&](std::string_view key, std::string_view lower) {
        const core::json::JsonValue* found = value->is_object() ? value->find(key) : nullptr;
        if (found == nullptr && value->is_object()) found = value->find(lower);
        return found != nullptr && found->is_array();
    };
    if (!list("Roots", "roots") || !list("Excluded", "excluded"))
        return std::unexpected(std::string("incomplete index settings"));
    auto lists = core::parse_legacy_index_settings(*settings);
    if (!lists) return std::unexpected(std::move(lists.error()));
    return std::optional(std::move(*lists));
}

bool holds(std::span<const Item> items, Item item) {
    return std::ranges::find(items, item) != items.end();
}

// The legacy sections that bring the same data as an item.
std::vector<S> sections_of(Item item) {
    switch (item) {
    case Item::quick_links: return {S::quickLinks};
    case Item::favorites: return {S::favorites};
    case Item::index: return {S::index, S::indexLive};
    case Item::permissions: return {};
    }
    return {};
}

// Whether the legacy import's unfinished attempt failed a section the item
// depends on: the item then waits for the import to complete.
bool withheld(Item item, const std::optional<core::Report>& attempt) {
    if (!attempt) return false;
    for (S section : sections_of(item))
        for (const core::ReportItem& entry : attempt->items)
            if (entry.item == section) {
                if (std::holds_alternative<core::import_status::Failed>(entry.state)) return true;
                break;
            }
    return false;
}

} // namespace

PreviousInstallEnvironment PreviousInstallEnvironment::from_process() {
    const char* profile = std::getenv("VORNA_LEGACY_PROFILE");
    return {std::getenv("VORNA_DATA_DIR") != nullptr, profile ? std::optional<std::string>(profile) : std::nullopt};
}

core::PreviousInstallSource read_previous_install(const std::filesystem::path& folder, std::span<const Item> items,
                                                  const LogLine& log) {
    core::PreviousInstallSource source;
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) return source;
        log("previous install: " + folder.string() + " unreadable: " + std::strerror(errno));
        for (Item item : items)
            if (item != Item::permissions) source.unreadable.push_back(item);
        return source;
    }
    auto retry = [&](Item item) { source.unreadable.push_back(item); };
    if (holds(items, Item::quick_links)) {
        const auto path = folder / "native-quick-links.json";
        auto text = read_profile_file(path, log);
        if (!text && text.error() == FileRead::failed) retry(Item::quick_links);
        if (text) {
            source.read_sources.push_back(path.string());
            auto links = core::parse_legacy_quick_links(*text);
            if (links) source.quick_links = std::move(*links);
            else retry(Item::quick_links);
        }
    }
    if (holds(items, Item::favorites)) {
        const auto path = folder / "sidebar-favorites.json";
        auto text = read_profile_file(path, log);
        if (!text && text.error() == FileRead::failed) retry(Item::favorites);
        if (text) {
            source.read_sources.push_back(path.string());
            auto favorites = core::parse_legacy_favorites(*text);
            if (favorites) source.favorites = std::move(*favorites);
            else retry(Item::favorites);
        }
    }
    if (holds(items, Item::index)) {
        const auto db = folder / "content-search/desktop-index-v1.sqlite";
        auto from_database = database_index(db);
        if (!from_database) {
            log("previous install: " + db.string() + " unreadable: " + from_database.error());
            retry(Item::index);
        } else if (*from_database) {
            source.read_sources.push_back(db.string());
            source.index_roots = std::move((*from_database)->roots);
            source.index_excluded = std::move((*from_database)->excluded);
        } else {
            const auto path = folder / "content-search/index-settings-v1.json";
            auto text = read_profile_file(path, log);
            if (!text && text.error() == FileRead::failed) retry(Item::index);
            if (text) {
                source.read_sources.push_back(path.string());
                auto lists = core::parse_legacy_index_settings(*text);
                if (!lists) {
                    retry(Item::index);
                } else {
                    source.index_roots = std::move(lists->roots);
                    source.index_excluded = std::move(lists->excluded);
                }
            }
        }
    }
    return source;
}

std::optional<core::PreviousInstallReport> run_previous_install_import(const std::filesystem::path& data_folder,
                                                                       const PreviousInstallEnvironment& environment,
                                                                       const LogLine& log) {
    const bool profile_given = environment.profile && !environment.profile->empty();
    if (environment.data_folder_given && !profile_given) return std::nullopt;
    std::vector<Item> items = core::pending_previous_install_items(data_folder);
    if (!core::legacy_import_recorded(data_folder)) {
        const std::optional<core::Report> attempt = core::load_attempt_report(data_folder);
        std::erase_if(items, [&](Item item) { return withheld(item, attempt); });
    }
    if (items.empty()) return std::nullopt;
    core::PreviousInstallSource source;
    if (environment.profile) {
        source = read_previous_install(*environment.profile, items, log);
        for (const std::string& path : source.read_sources) log("previous install: read " + path);
    }
    for (Item item : source.unreadable)
        log(fmt::format("previous install: could not read {}, will retry at the next start",
                        core::previous_install_item_display_name(item)));
    auto report = core::import_previous_install(data_folder, source, items);
    if (!report) {
        log("previous install: not saved, will retry at the next start: " + report.error().display_text());
        return std::nullopt;
    }
    log(fmt::format("previous install: quick_links={} favorites={} index_folders={} excluded={} fda_asked={} kept={}",
                    report->quick_links, report->favorites, report->index_folders, report->index_excluded,
                    report->full_disk_access_asked, core::previous_install_items_text(report->kept)));
    return std::move(*report);
}

} // namespace vorna::platform
