#include "content/index/legacy_index.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

#include "content/index/index_records.h"
#include "content/sqlite/statement.h"
#include "core/fs/write_all.h"
#include "core/json/json_reader.h"

namespace vorna::content {
namespace {

IndexError invalid_path(const std::filesystem::path& path) {
    return IndexError::sqlite(SQLITE_CANTOPEN, "Invalid path: " + path.string());
}

IndexError refusal(std::string_view text) {
    return IndexError::sqlite(SQLITE_CANTOPEN, std::string(text));
}

IndexError os_error(int code, std::string_view what) {
    return IndexError::sqlite(SQLITE_IOERR, fmt::format("{}: {}", what, std::generic_category().message(code)));
}

std::optional<struct stat> stat_of(const std::filesystem::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// A folder of our own in the temporary folder, made by mkdtemp (0700, a
// name nobody could have taken first), removed with what it holds when the
// object goes.
class CopyFolder {
public:
    static IndexResult<CopyFolder> make() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            (std::filesystem::path(base != nullptr && *base != '\0' ? base : "/tmp") / "vorna-legacy-index-XXXXXX")
                .string();
        if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(os_error(errno, "mkdtemp"));
        CopyFolder folder(pattern);
        struct stat st{};
        if (::lstat(pattern.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0)
            return std::unexpected(refusal("the copy folder is not ours alone"));
        return folder;
    }
    CopyFolder(CopyFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    CopyFolder& operator=(CopyFolder&&) = delete;
    ~CopyFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    explicit CopyFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Copies a file into a new file (never one already there, never through a link).
IndexResult<void> copy_into_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::unexpected(os_error(errno, from.string()));
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return std::unexpected(os_error(code, to.string()));
    }
    IndexResult<void> result;
    // In the kernel where it can (no pass through our memory), else by reads and writes.
    bool by_kernel = true;
    char buffer[1 << 16];
    while (true) {
        if (by_kernel) {
            const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
            if (moved > 0) continue;
            if (moved == 0) break;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                result = std::unexpected(os_error(errno, from.string()));
                break;
            }
            by_kernel = false;
        }
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result = std::unexpected(os_error(errno, from.string()));
            break;
        }
        if (got == 0) break;
        if (auto written = core::write_all(out, std::string_view(buffer, static_cast<std::size_t>(got))); !written) {
            result = std::unexpected(IndexError::sqlite(SQLITE_IOERR, written.error().display_text()));
            break;
        }
    }
    ::close(in);
    ::close(out);
    return result;
}

// Opens the earlier database safely and runs read on it.
template <class T>
IndexResult<T> with_legacy_database(const std::filesystem::path& database, std::uint64_t copy_limit,
                                    const std::function<IndexResult<T>(Connection&)>& read) {
    auto db = stat_of(database);
    if (!db || !S_ISREG(db->st_mode)) return std::unexpected(invalid_path(database));
    std::filesystem::path wal = database;
    wal += "-wal";
    auto log = stat_of(wal);
    if (!log || log->st_size == 0) {
        auto connection = Connection::open(sqlite_file_uri(database.string()) + "?immutable=1",
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
        if (!connection) return std::unexpected(connection.error());
        return read(*connection);
    }
    db = stat_of(database);
    if (!db || static_cast<std::uint64_t>(db->st_size) > copy_limit)
        return std::unexpected(refusal(legacy_index_too_large_text));
    auto folder = CopyFolder::make();
    if (!folder) return std::unexpected(folder.error());
    const std::filesystem::path copy = folder->path() / "index.sqlite3";
    std::filesystem::path copy_wal = copy;
    copy_wal += "-wal";
    const auto db_before = file_fingerprint(database);
    const auto wal_before = file_fingerprint(wal);
    if (auto copied = copy_into_new_file(wal, copy_wal); !copied) return std::unexpected(copied.error());
    if (auto copied = copy_into_new_file(database, copy); !copied) return std::unexpected(copied.error());
    const auto db_after = file_fingerprint(database);
    const auto wal_after = file_fingerprint(wal);
    if (!db_before || !db_after || db_before != db_after || wal_before != wal_after)
        return std::unexpected(refusal(legacy_index_changed_text));
    auto connection = Connection::open(copy.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!connection) return std::unexpected(connection.error());
    return read(*connection);
}

} // namespace

std::optional<FileFingerprint> file_fingerprint(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    FileFingerprint print{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec),
                          static_cast<std::uint64_t>(st.st_size), std::string(32, '\0')};
    std::size_t got = 0;
    while (got < print.head.size()) {
        const ssize_t n = ::read(fd, print.head.data() + got, print.head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    print.head.resize(got);
    ::close(fd);
    return print;
}

std::string sqlite_file_uri(std::string_view path) {
    // A backslash is a name character here, not a separator: it is escaped,
    // never read as "/", which would name another file.
    std::string uri = path.starts_with('/') ? "file://" : "file:///";
    for (char c : path) {
        switch (c) {
        case ' ': uri += "%20"; break;
        case '#': uri += "%23"; break;
        case '%': uri += "%25"; break;
        case '?': uri += "%3F"; break;
        case '\\': uri += "%5C"; break;
        default: uri += c;
        }
    }
    return uri;
}

std::vector<std::string> legacy_settings_field(const core::json::JsonValue& value, std::string_view key) {
    std::vector<std::string> texts;
    if (!value.is_object()) return texts;
    const core::json::JsonValue* list = value.find(key);
    if (list == nullptr || !list->is_array()) return texts;
    for (const core::json::JsonValue& item : list->as_array())
        if (item.is_string()) texts.push_back(item.as_string());
    return texts;
}

IndexResult<std::optional<std::string>> read_legacy_settings(Connection& connection) {
    std::optional<std::string> settings;
    auto walked = for_each_row(connection, "SELECT settings FROM configuration WHERE id = 1", {},
                               [&](const Statement& row) -> IndexResult<void> {
                                   if (settings) return {};
                                   auto text = row.column_text(0);
                                   if (!text) return std::unexpected(text.error());
                                   settings = std::move(*text);
                                   return {};
                               });
    if (!walked) return std::unexpected(walked.error());
    return settings;
}

IndexResult<std::vector<std::string>> import_legacy_index_roots(const std::filesystem::path& database,
                                                                std::uint64_t copy_limit) {
    return with_legacy_database<std::vector<std::string>>(database, copy_limit, read_legacy_roots);
}

std::expected<std::optional<LegacyIndexSettings>, std::string> import_legacy_index(const std::filesystem::path& database,
                                                                                   std::uint64_t copy_limit) {
    auto text = with_legacy_database<std::optional<std::string>>(database, copy_limit, read_legacy_settings);
    if (!text) return std::unexpected(text.error().display_text());
    if (!*text) return std::optional<LegacyIndexSettings>();
    auto value = core::json::parse_json_value(**text);
    if (!value) return std::unexpected(value.error().text());
    LegacyIndexSettings settings{legacy_settings_field(*value, "Roots"), legacy_settings_field(*value, "Excluded"), 2};
    if (const core::json::JsonValue* live = value->is_object() ? value->find("Live") : nullptr;
        live != nullptr && live->is_bool())
        settings.live = live->as_bool() ? 1 : 0;
    return std::optional<LegacyIndexSettings>(std::move(settings));
}

} // namespace vorna::content
