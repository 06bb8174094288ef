#include "core/transfer/journal_store.h"
#include "core/fs/replace_file.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/fs/bounded_read.h"
#include "core/fs/c_path.h"
#include "core/fs/work_folder.h"
#include "core/json/json_writer.h"
#include "base/utf8.h"

namespace vorna::core {

using transfer_recovery::Record;

namespace {

FsResult<std::string> c_text(std::string_view path) { return c_path(path, text::path_has_nul); }

FsResult<void> unlink_unless_gone(const std::string& path) {
    auto c = c_text(path);
    if (!c) return std::unexpected(c.error());
    if (::unlink(c->c_str()) != 0 && errno != ENOENT) return last_os_fail();
    return {};
}

// Ids name files inside the journal folder: hexadecimal digits only, so
// that no id can reach outside it.
FsResult<void> check_id(std::string_view id) {
    if (id.empty() || transfer_recovery::has_non_hex_digit(id))
        return text_fail(ErrorKind::InvalidInput, text::unusable_name);
    return {};
}

FsError json_failure(const json::JsonError& error) {
    return FsError::with_message(ErrorKind::InvalidData, error.text());
}

// A record file's name has the extension "json" exactly, after a stem that is not empty.
bool is_record_file_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "json";
}

std::optional<Record> read_record_file(int folder, const std::string& name) {
    auto text = read_regular_file_at(folder, name, max_record_file_size - 1, FinalLink::follow);
    if (!text) return std::nullopt;
    auto record = transfer_recovery::parse_record(*text);
    if (!record || !record->is_valid()) return std::nullopt;
    const std::string_view stem = std::string_view(name).substr(0, name.rfind('.'));
    if (!base::is_valid_utf8(stem) || record->id != stem) return std::nullopt;
    return std::move(*record);
}

// Every record file of a journal folder (see JournalStore::load_records).
LoadedRecords load_records_in(const std::string& folder) {
    LoadedRecords loaded;
    auto root = c_text(folder);
    if (!root) return loaded;
    const int fd = ::open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return loaded;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return loaded;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (is_record_file_name(entry->d_name)) names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (auto record = read_record_file(::dirfd(dir), name)) loaded.records.push_back(std::move(*record));
        else ++loaded.invalid;
    }
    ::closedir(dir);
    return loaded;
}

} // namespace

JournalStore::JournalStore(std::string root)
    : root_(std::move(root)), session_(new_work_folder_name().substr(work_folder_prefix.size())),
      run_(std::make_shared<RunLock>()) {}

JournalStore JournalStore::at_folder(base::UniqueFd folder) {
    auto held = std::make_shared<const base::UniqueFd>(std::move(folder));
    JournalStore store(descriptor_path(*held));
    store.folder_ = std::move(held);
    return store;
}

FsResult<base::UniqueFd> open_journal_folder(std::string_view path) {
    auto c = c_text(path);
    if (!c) return std::unexpected(c.error());
    base::UniqueFd fd(::open(c->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return last_os_fail();
    return fd;
}

std::string descriptor_path(const base::UniqueFd& folder) {
    return "/proc/self/fd/" + std::to_string(folder.get());
}

JournalStore::RunLock::~RunLock() {
    if (!fd.valid()) return;
    // The run ends cleanly: its lock file goes, while it still is the one we
    // hold and no record of this run is left (a record's run lock lets the
    // recovery hold that run while it acts on it); only then is the lock let go.
    const auto slash = path.rfind('/');
    const std::string root = path.substr(0, slash == std::string::npos ? 0 : slash);
    const std::string session = path.substr(slash + 1, path.size() - slash - 1 - std::string_view(".lock").size());
    for (const Record& record : load_records_in(root).records)
        if (record.run == session) return;
    struct stat held{};
    struct stat named{};
    if (::fstat(fd.get(), &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        ::unlink(path.c_str());
}

bool JournalStore::holds_run_lock() const {
    std::lock_guard lock(run_->mutex);
    return run_->fd.valid();
}

FsResult<void> JournalStore::take_run_lock() const {
    std::lock_guard lock(run_->mutex);
    if (run_->fd.valid()) return {};
    auto path = c_text(join_child(root_, session_ + ".lock"));
    if (!path) return std::unexpected(path.error());
    // O_NOFOLLOW: a link planted at the lock's name must not make us create a file elsewhere.
    base::UniqueFd fd(::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return last_os_fail();
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return text_fail(ErrorKind::Other, text::run_lock_taken);
        return last_os_fail();
    }
    run_->fd = std::move(fd);
    run_->path = std::move(*path);
    return {};
}

namespace {

// A power cut leaves the old bytes or the new ones, the new name included;
// a write killed part-way leaves its temporary under the name recovery looks
// for.
Replacement durably(std::string temporary) {
    return {.flush = Flush::yes, .sync_folder = true, .temporary_name = std::move(temporary)};
}

} // namespace

FsResult<void> JournalStore::write(const Record& record) const {
    if (auto checked = check_id(record.id); !checked) return checked;
    auto root = c_text(root_);
    if (!root) return std::unexpected(root.error());
    if (auto made = create_folders_durably(*root); !made) return made;
    (void)::chmod(root->c_str(), 0700);
    if (auto locked = take_run_lock(); !locked) return locked;

    Record stored = record;
    stored.run = session_;
    auto text = transfer_recovery::record_text(stored);
    if (!text) return fs_fail(json_failure(text.error()));
    return replace_file_via_temporary(join_child(root_, record.id + ".json"), *text, durably(record.id + ".tmp"));
}

FsResult<void> JournalStore::remove(std::string_view id) const {
    if (auto checked = check_id(id); !checked) return checked;
    const std::string base = join_child(root_, id);
    if (auto removed = unlink_unless_gone(base + ".json"); !removed) return removed;
    if (auto removed = unlink_unless_gone(base + ".objects"); !removed) return removed;
    sync_dir(root_);
    return {};
}

FsResult<void> JournalStore::write_objects(std::string_view id, const std::set<std::string>& objects) const {
    if (auto checked = check_id(id); !checked) return checked;
    // std::set<std::string> already holds its texts in byte order.
    json::JsonWriter writer(json::JsonStyle::compact);
    writer.begin_array();
    for (const std::string& object : objects) writer.string(object);
    writer.end_array();
    auto text = writer.take();
    if (!text) return fs_fail(json_failure(text.error()));
    const std::string name(id);
    return replace_file_via_temporary(join_child(root_, name + ".objects"), *text, durably(name + ".objects.tmp"));
}

LoadedRecords JournalStore::load_records() const { return load_records_in(root_); }

RunLockProbe probe_run_lock(std::string_view root, std::string_view run) {
    auto path = c_text(join_child(root, std::string(run) + ".lock"));
    if (!path) return {};
    base::UniqueFd fd(::open(path->c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) return {.free = errno == ENOENT};
    int rc = 0;
    while ((rc = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) return {};
    return {.free = true, .lock = std::move(fd)};
}

std::string transfer_recovery_folder(std::string_view data_folder) {
    return join_child(join_child(data_folder, "explorer"), "transfer-recovery");
}

} // namespace vorna::core
