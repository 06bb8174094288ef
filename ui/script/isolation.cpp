#include "ui/script/isolation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/fs/dir_handle.h"
#include "core/fs/local_file_system.h"
#include "core/fs/path_text.h"
#include "core/fs/read_dir.h"
#include "core/fs/write_all.h"
#include "core/json/json_reader.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"
#include "platform/app_env/data_folder.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/script/result_file.h"

namespace vorna::ui {

namespace {

namespace text {
constexpr std::string_view result_not_fresh = "VORNA_UI_RESULT가 임시 폴더 아래의 아직 없는 파일 경로가 아닙니다";
constexpr std::string_view data_required = "VORNA_DATA_DIR가 필요합니다";
constexpr std::string_view data_not_below_temp = "데이터 폴더가 시스템 임시 폴더 아래가 아닙니다";
constexpr std::string_view data_not_empty = "데이터 폴더가 비어 있지 않습니다(새 폴더만 허용)";
constexpr std::string_view start_required = "시작 폴더가 필요합니다";
constexpr std::string_view start_not_test_folder = "시작 폴더가 시스템 임시 폴더 아래의 시험용 폴더가 아닙니다";
constexpr std::string_view start_data_overlap = "시작 폴더와 데이터 폴더가 겹칩니다";
constexpr std::string_view start_not_empty = "시작 폴더가 비어 있지 않습니다";

constexpr std::string_view data_empty = "VORNA_DATA_DIR가 비어 있습니다";
constexpr std::string_view data_is_link = "VORNA_DATA_DIR가 링크입니다";
constexpr std::string_view data_not_test_folder = "VORNA_DATA_DIR가 시스템 임시 폴더 아래의 시험용 폴더가 아닙니다";
constexpr std::string_view data_overlaps_real = "VORNA_DATA_DIR가 실제 앱 데이터 폴더와 겹칩니다";
constexpr std::string_view state_is_link = "데이터 폴더 안의 explorer가 링크입니다";
constexpr std::string_view state_points_out = "데이터 폴더 안의 explorer가 폴더 밖을 가리킵니다";
constexpr std::string_view keep_list_is_link = "제외 목록 파일이 링크입니다";
} // namespace text

using Refusal = std::unexpected<std::string>;

Refusal wrapped(std::string_view reason) { return Refusal("격리 확인 실패: " + std::string(reason)); }

// The operating system's file operations; stateless, so one serves all.
const platform::LinuxCoreOs& core_os() {
    static const platform::LinuxCoreOs os;
    return os;
}

// Set and valid UTF-8; anything else counts as unset.
std::optional<std::string> unicode_env(const char* name) {
    auto value = platform::env_value(name);
    if (!value || !base::is_valid_utf8(*value)) return std::nullopt;
    return value;
}

std::string temp_folder_text() {
    std::string folder = platform::temp_folder().string();
    return base::is_valid_utf8(folder) ? folder : std::string("/tmp");
}

// Every link followed; the failure as "{path}: {error}".
std::expected<std::string, std::string> resolve(std::string_view path) {
    auto resolved = core::DiskFileSystem(core_os()).canonicalize(path);
    if (!resolved) return Refusal(std::string(path) + ": " + resolved.error().display_text());
    return base::utf8_lossy(*resolved);
}

bool exists_following_links(std::string_view path) { return core::DiskFileSystem(core_os()).canonicalize(path).has_value(); }

// Whether anything is there, a link not followed (a dangling one counts).
bool exists_without_following(std::string_view path) { return core::DiskFileSystem(core_os()).exists(path); }

bool is_link(std::string_view path) {
    const core::FsResult<core::FsItemKind> kind = core::DiskFileSystem(core_os()).item_kind(path);
    return kind && *kind == core::FsItemKind::Link;
}

// Component-wise, equal included; resolved paths are absolute, so the POSIX
// form applies.
bool lies_within(std::string_view path, std::string_view base) { return core::path_within(path, base); }
bool same_path(std::string_view a, std::string_view b) { return lies_within(a, b) && lies_within(b, a); }

// The text before and after the last '/': a bare name has the empty folder,
// and a text ending in '/' has an empty last name (which is no plain name).
struct LexicalSplit {
    std::string folder;
    std::string name;
};

LexicalSplit split_at_last_slash(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {"", std::string(path)};
    return {std::string(path.substr(0, slash == 0 ? 1 : slash)), std::string(path.substr(slash + 1))};
}

bool is_plain_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

// "{folder}: {error}" when the listing fails, the wrapped refusal when it has
// any entry.
std::expected<void, std::string> require_empty_folder(std::string_view folder, std::string_view not_empty) {
    auto names = core::read_dir_raw_names(folder);
    if (!names) return Refusal(names.error().display_text());
    if (!names->empty()) return wrapped(not_empty);
    return {};
}

std::vector<std::string> real_data_folders() {
    std::vector<std::string> folders;
    for (const auto& folder : platform::all_launcher_folders()) folders.push_back(base::utf8_lossy(folder.string()));
    return folders;
}

std::expected<void, std::string> check_data_folder_at_start(const std::string& data, const std::string& temp,
                                                            const std::string& resolved_temp) {
    if (!exists_following_links(data)) {
        // A dangling link is no new folder: whoever makes its target later
        // decides where the run's data would go.
        if (is_link(data)) return wrapped(text::data_is_link);
        // Not there yet: start-up makes it later, inside a folder that must
        // already lie below the temporary folder.
        auto parent = resolve(split_at_last_slash(data).folder);
        if (!parent) return std::unexpected(parent.error());
        if (!lies_within(*parent, resolved_temp)) return wrapped(text::data_not_below_temp);
        return {};
    }
    if (auto empty = require_empty_folder(data, text::data_not_empty); !empty) return empty;
    if (auto checked = check_isolated_data_folder(data, temp, real_data_folders()); !checked)
        return wrapped(checked.error());
    return {};
}

} // namespace

bool ui_script_requires_isolation(const std::filesystem::path& scenario) {
    auto content = core::read_regular_file(scenario.string(), scenario_size_limit, core::FinalLink::follow);
    if (!content) return false;
    auto document = core::json::parse_json_value(*content);
    if (!document || !document->is_object()) return false;
    const auto* steps = document->find("steps");
    if (steps == nullptr || !steps->is_array()) return false;
    for (const auto& step : steps->as_array()) {
        if (!step.is_object()) continue;
        const auto* op = step.find("op");
        if (op != nullptr && op->is_string() && op->as_string() == "require_isolated") return true;
    }
    return false;
}

bool is_fresh_result_path(std::string_view path) {
    if (exists_without_following(path)) return false;
    auto [folder, name] = split_at_last_slash(path);
    if (!is_plain_name(name)) return false;
    if (path.find('/') == std::string_view::npos) folder = ".";
    auto resolved_folder = resolve(folder);
    auto resolved_temp = resolve(temp_folder_text());
    return resolved_folder && resolved_temp && lies_within(*resolved_folder, *resolved_temp);
}

std::expected<void, std::string> check_isolated_data_folder(std::string_view data_folder,
                                                            std::string_view temp_folder,
                                                            const std::vector<std::string>& real_data_folders) {
    if (core::trim_white_space(data_folder).empty()) return Refusal(std::string(text::data_empty));
    auto temp = resolve(temp_folder);
    if (!temp) return std::unexpected(temp.error());
    auto data = resolve(data_folder);
    if (!data) return std::unexpected(data.error());
    const auto [folder, name] = split_at_last_slash(data_folder);
    auto parent = resolve(folder);
    if (!parent) return std::unexpected(parent.error());

    // The resolved parent with the written name must be the folder itself:
    // otherwise the name was a link, "..", or the text ended in '/'.
    if (!is_plain_name(name) || !same_path(core::join_path(*parent, name), *data))
        return Refusal(std::string(text::data_is_link));
    if (same_path(*data, *temp) || !lies_within(*data, *temp))
        return Refusal(std::string(text::data_not_test_folder));

    // A bind mount shows the same folder under another path: compare the
    // folders themselves where both can be opened.
    const auto identity = folder_identity(*data);
    for (const auto& real : real_data_folders) {
        auto resolved_real = resolve(real);
        if (!resolved_real) continue;
        const auto real_identity = folder_identity(*resolved_real);
        const bool same_folder = identity && real_identity && *identity == *real_identity;
        if (same_folder || lies_within(*data, *resolved_real) || lies_within(*resolved_real, *data))
            return Refusal(std::string(text::data_overlaps_real));
    }

    const std::string state = core::join_path(*data, "explorer");
    if (is_link(state)) return Refusal(std::string(text::state_is_link));
    if (exists_following_links(state)) {
        auto resolved_state = resolve(state);
        if (!resolved_state || !lies_within(*resolved_state, *data))
            return Refusal(std::string(text::state_points_out));
    }
    if (is_link(core::join_path(state, "cleanup-kept.json"))) return Refusal(std::string(text::keep_list_is_link));
    return {};
}

std::optional<core::FileIdentity> folder_identity(std::string_view path) {
    auto handle = core::DirHandle::open(core_os(), std::string(path));
    if (!handle) return std::nullopt;
    return handle->identity();
}

std::expected<void, std::string> check_current_data_folder() {
    return check_isolated_data_folder(unicode_env("VORNA_DATA_DIR").value_or(""), temp_folder_text(),
                                      real_data_folders());
}

std::expected<void, std::string> check_script_isolation(const std::optional<std::string>& start_folder) {
    if (auto result = unicode_env("VORNA_UI_RESULT"); result && !is_fresh_result_path(*result))
        return wrapped(text::result_not_fresh);
    const std::string data = unicode_env("VORNA_DATA_DIR").value_or("");
    if (core::trim_white_space(data).empty()) return wrapped(text::data_required);
    const std::string temp = temp_folder_text();
    auto resolved_temp = resolve(temp);
    if (!resolved_temp) return std::unexpected(resolved_temp.error());
    if (auto checked = check_data_folder_at_start(data, temp, *resolved_temp); !checked) return checked;

    if (!start_folder) return wrapped(text::start_required);
    auto start = resolve(*start_folder);
    if (!start) return std::unexpected(start.error());
    resolved_temp = resolve(temp);
    if (!resolved_temp) return std::unexpected(resolved_temp.error());
    if (same_path(*start, *resolved_temp) || !lies_within(*start, *resolved_temp))
        return wrapped(text::start_not_test_folder);

    // A data folder that does not exist yet is compared by where it will be
    // made: a link on the way ("t/lnk/data" with lnk -> the start folder)
    // must not let it land inside the start folder.
    auto resolved_data = resolve(data);
    const std::string data_place = resolved_data ? *resolved_data : core::resolve_existing_prefix(data);
    if (lies_within(*start, data_place) || lies_within(data_place, *start))
        return wrapped(text::start_data_overlap);
    return require_empty_folder(*start, text::start_not_empty);
}

std::expected<void, base::OsError> write_new_file(std::string_view path, std::string_view bytes) {
    core::FsResult<base::UniqueFd> fd = core_os().open_at(AT_FDCWD, std::string(path).c_str(), core::OpenKind::CreateFile);
    if (!fd) return std::unexpected(fd.error());
    return core::write_all(fd->get(), bytes);
}

void refuse_scripted_run(const std::string& message) {
    (void)core::write_all(STDERR_FILENO, "VORNA_UI_SCRIPT: " + message + "\n");
    if (auto result = unicode_env("VORNA_UI_RESULT"); result && is_fresh_result_path(*result))
        (void)write_result_file(*result, render_load_failure(message), ResultFileRule::create_new);
    ::_exit(2);
}

} // namespace vorna::ui
