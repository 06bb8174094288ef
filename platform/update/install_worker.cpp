#include "platform/update/install_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <thread>

#include "base/ascii.h"
#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/json/json_value.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/store/json_store.h"
#include "core/update/update_records.h"
#include "platform/app_env/data_folder.h"
#include "platform/update/update_folders.h"

namespace vorna::platform {

namespace {

using namespace std::chrono_literals;

constexpr auto handshake_poll = 100ms;
constexpr auto handshake_limit = 7s;
constexpr std::size_t helper_error_tail_bytes = 4096;
constexpr std::size_t helper_error_characters = 400;

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    base::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file) return std::unexpected(base::OsError::last_os().display_text());
    while (!bytes.empty()) {
        const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(base::OsError::last_os().display_text());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

bool file_holds(const std::filesystem::path& path, std::string_view expected) {
    auto bytes = core::read_regular_file(path.native(), 256, core::FinalLink::refuse);
    return bytes && *bytes == expected;
}

std::vector<std::string> plan_environment(const InstallPlan& plan) {
    return {"VORNA_PLAN_PID=" + std::to_string(plan.pid),
            "VORNA_PLAN_INSTALL=" + plan.install.string(),
            "VORNA_PLAN_STAGE=" + plan.stage.string(),
            "VORNA_PLAN_CANDIDATE=" + plan.candidate.string(),
            "VORNA_PLAN_PROFILE=" + plan.profile.string(),
            "VORNA_PLAN_TOKEN=" + plan.token,
            "VORNA_PLAN_VERSION=" + plan.version,
            "VORNA_PLAN_CHANNEL=" + plan.channel,
            "VORNA_PLAN_EXECUTABLE=" + plan.executable,
            "VORNA_PLAN_TRUSTED=" + plan.trusted.string(),
            "VORNA_PLAN_NEWLIST=" + plan.candidate_list.string(),
            "VORNA_PLAN_TRUSTED_HEADER=" + plan.trusted_header,
            std::string("VORNA_PLAN_RESUME=") + (plan.resume ? "1" : "")};
}

std::string trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}


} // namespace

std::string file_list_header(std::uint64_t build, const std::filesystem::path& install) {
    std::string path;
    for (const char c : install.native()) {
        if (c == '\\') path += "\\\\";
        else if (c == '\n') path += "\\n";
        else if (c == '\r') path += "\\r";
        else path += c;
    }
    return "# vorna-files build=" + std::to_string(build) + " install=" + path;
}

namespace {

std::expected<core::json::JsonObject, std::string> plan_members(const InstallPlan& plan) {
    core::json::JsonObject members;
    const auto text = [&](std::string key, std::string_view value) {
        members.push_back({.key = std::move(key), .value = core::json::JsonValue(std::string(value))});
    };
    members.push_back({.key = "pid", .value = core::json::JsonValue(static_cast<std::uint64_t>(plan.pid))});
    const std::pair<std::string_view, const std::filesystem::path*> paths[] = {
        {"install", &plan.install}, {"stage", &plan.stage}, {"candidate", &plan.candidate}, {"profile", &plan.profile}};
    for (const auto& [key, path] : paths) {
        if (!base::is_valid_utf8(path->native())) return std::unexpected(std::string("경로가 UTF-8이 아님"));
        text(std::string(key), path->native());
    }
    text("token", plan.token);
    text("version", plan.version);
    text("channel", plan.channel);
    text("executable", plan.executable);
    for (const auto* path : {&plan.trusted, &plan.candidate_list})
        if (!base::is_valid_utf8(path->native())) return std::unexpected(std::string("경로가 UTF-8이 아님"));
    text("trusted", plan.trusted.native());
    text("candidateList", plan.candidate_list.native());
    if (!base::is_valid_utf8(plan.trusted_header)) return std::unexpected(std::string("경로가 UTF-8이 아님"));
    text("trustedHeader", plan.trusted_header);
    return members;
}

std::expected<std::string, std::string> compact(std::expected<core::json::JsonObject, std::string> members) {
    if (!members) return std::unexpected(members.error());
    auto json = core::json::to_json_compact(core::json::JsonValue(std::move(*members)));
    if (!json) return std::unexpected(json.error().message);
    return std::move(*json);
}

// The plan with the worker's folder, which the plan itself names by where it lies.
std::expected<std::string, std::string> install_record_json(const InstallPlan& plan) {
    auto members = plan_members(plan);
    if (!members) return std::unexpected(members.error());
    if (!base::is_valid_utf8(plan.cache.native())) return std::unexpected(std::string("경로가 UTF-8이 아님"));
    members->push_back({.key = "cache", .value = core::json::JsonValue(plan.cache.native())});
    return compact(std::move(members));
}

} // namespace

std::expected<std::string, std::string> install_plan_json(const InstallPlan& plan) { return compact(plan_members(plan)); }

std::expected<void, std::string> InstallPlan::launch() {
    token = new_token();
    auto json = install_plan_json(*this);
    if (!json) return std::unexpected(json.error());
    const std::filesystem::path plan_path = cache / "install.json";
    const std::filesystem::path script_path = cache / "install.sh";
    if (auto written = write_file(plan_path, *json, 0600); !written) return written;
    if (auto written = write_file(script_path, install_script_text(limits), 0600); !written) return written;

    std::vector<std::string> argv = shell;
    argv.push_back(script_path.string());
    argv.push_back(plan_path.string());
    ChildStart start{.argv = std::move(argv),
                     .environment = plan_environment(*this),
                     .output = ChildStart::Stream::file,
                     .error = ChildStart::Stream::file,
                     .stream_file = (cache / "worker.log").string(),
                     .working_folder = cache.string()};
    auto worker = ChildProcess::start(start);
    if (!worker) return std::unexpected(worker.error().display_text());

    const auto started = std::chrono::steady_clock::now();
    const std::filesystem::path record = profile / install_record_file;
    for (;;) {
        if (file_holds(cache / "waiting", token)) {
            // The record is in place before anything moves: from now on a
            // start finds what this worker leaves undone.
            std::expected<void, std::string> written;
            if (!resume) {
                auto record_text = install_record_json(*this);
                if (!record_text) written = std::unexpected(record_text.error());
                else if (auto stored = core::write_store_text(record, *record_text); !stored)
                    written = std::unexpected(stored.error().display_text());
            }
            if (written) written = write_file(cache / "apply", token, 0600);
            if (!written) {
                worker->kill_and_reap();
                if (!resume) (void)::unlink(record.c_str());
                return written;
            }
            reap_in_background(std::move(*worker));
            return {};
        }
        const bool late = std::chrono::steady_clock::now() - started >= handshake_limit + 1s;
        if (late || worker->wait_until(std::chrono::steady_clock::now() + handshake_poll)) {
            worker->kill_and_reap();
            return std::unexpected(std::string("업데이트 작업자가 시작하지 않음"));
        }
    }
}

std::optional<InstallPlan> parse_install_record(std::string_view bytes) {
    auto value = core::json::parse_json_value(bytes);
    if (!value || !value->is_object()) return std::nullopt;
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        const core::json::JsonValue* member = value->find(key);
        if (member == nullptr || !member->is_string()) return std::nullopt;
        return member->as_string();
    };
    InstallPlan plan;
    const std::pair<std::string_view, std::filesystem::path*> paths[] = {
        {"install", &plan.install},   {"stage", &plan.stage},     {"candidate", &plan.candidate},
        {"profile", &plan.profile},   {"trusted", &plan.trusted}, {"candidateList", &plan.candidate_list},
        {"cache", &plan.cache}};
    for (const auto& [key, path] : paths) {
        std::optional<std::string> read = text(key);
        if (!read) return std::nullopt;
        *path = std::move(*read);
    }
    const std::pair<std::string_view, std::string*> texts[] = {{"token", &plan.token},
                                                               {"version", &plan.version},
                                                               {"channel", &plan.channel},
                                                               {"executable", &plan.executable},
                                                               {"trustedHeader", &plan.trusted_header}};
    for (const auto& [key, field] : texts) {
        std::optional<std::string> read = text(key);
        if (!read) return std::nullopt;
        *field = std::move(*read);
    }
    for (const std::filesystem::path* needed : {&plan.install, &plan.stage, &plan.candidate, &plan.profile, &plan.cache})
        if (needed->empty() || needed->is_relative()) return std::nullopt;
    if (plan.executable.empty() || plan.token.empty()) return std::nullopt;
    return plan;
}

std::expected<bool, std::string> resume_interrupted_install(const std::filesystem::path& profile,
                                                            const std::filesystem::path& install_folder, pid_t pid,
                                                            WorkerLimits limits) {
    const std::filesystem::path record = profile / install_record_file;
    auto bytes = core::read_regular_file(record.native(), 65536, core::FinalLink::refuse);
    if (!bytes) return false;
    std::optional<InstallPlan> plan = parse_install_record(*bytes);
    struct stat status {};
    // Only this installation's own stage, a folder beside it, is ever touched.
    const bool ours = plan && core::same_path_components(plan->install, install_folder) &&
                      core::same_path_components(plan->profile, profile) &&
                      plan->stage.parent_path() == plan->install.parent_path() &&
                      plan->stage.filename().string().starts_with(".vorna-update-") &&
                      plan->candidate.parent_path() == plan->stage && ::lstat(plan->stage.c_str(), &status) == 0 &&
                      S_ISDIR(status.st_mode);
    if (!ours) {
        (void)::unlink(record.c_str());
        return false;
    }
    plan->pid = pid;
    plan->resume = true;
    plan->limits = limits;
    if (::lstat(plan->cache.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        auto cache = create_unique_dir(temp_folder(), "vorna-update-");
        if (!cache) return std::unexpected(cache.error().display_text());
        plan->cache = *cache;
    }
    if (auto launched = plan->launch(); !launched) return std::unexpected(launched.error());
    return true;
}

void reap_child(ChildProcess child) {
    child.input().reset();
    while (!child.wait_until(std::chrono::steady_clock::time_point::max())) {
    }
    child.output().reset();
    child.error().reset();
}

void reap_in_background(ChildProcess child) {
    auto owned = std::make_shared<ChildProcess>(std::move(child));
    try {
        std::thread([owned] { reap_child(std::move(*owned)); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child is let go unkilled (a handle that
        // went out of scope would kill it) and stays a zombie once it ends,
        // until this program ends.
        (void)new ChildProcess(std::move(*owned));
    }
}

std::vector<InstanceRole> other_instance_roles_of(std::string_view executable_stem) {
    const std::string stem = base::ascii_lower(executable_stem);
    if (stem == "vorna-explorer" || stem == "vorna-dev-explorer" || stem == "vorna dev-explorer")
        return {InstanceRole::panel};
    if (stem == "vorna" || stem == "vorna-dev" || stem == "vorna dev") return {InstanceRole::explorer};
    return {};
}

std::vector<InstanceRole> other_instance_roles() {
    const std::optional<std::filesystem::path> executable = running_executable();
    if (!executable) return {};
    return other_instance_roles_of(executable->stem().string());
}

std::expected<PackageOutcome, std::string> run_system_package_update(bool development,
                                                                     const SystemPackageUpdate& update,
                                                                     const SystemPackageTools& tools) {
    struct stat status {};
    if (::stat(tools.pkexec.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(std::string("pkexec 없음"));
    const std::filesystem::path helper =
        !tools.helper.empty() ? tools.helper
                              : std::filesystem::path(development ? "/opt/vorna-dev/bin/vorna-dev" : "/opt/vorna/bin/vorna");
    const ChildStart start{.argv = {tools.pkexec.string(), helper.string(), "--vorna-deb-update", "--version",
                                    update.version, "--build", std::to_string(update.build), "--feed",
                                    update.feed.string(), "--package", update.package.string()}};
    // Both streams are drained together: a helper that fills its error
    // stream first must not wait on us for ever.
    auto run = run_captured(start, std::chrono::steady_clock::now() + tools.patience,
                            CaptureLimits{.error_limit = helper_error_tail_bytes, .error_part = KeptPart::last});
    if (!run) return std::unexpected(run.error().display_text());
    if (run->status && WIFEXITED(*run->status)) {
        if (WEXITSTATUS(*run->status) == 0) return PackageOutcome::installed;
        if (WEXITSTATUS(*run->status) == 126) return PackageOutcome::dismissed;
    }
    const std::string code = run->status && WIFEXITED(*run->status)
                                 ? "Some(" + std::to_string(WEXITSTATUS(*run->status)) + ")"
                                 : std::string("None");
    const std::string error = trimmed(base::utf8_lossy(run->error));
    return std::unexpected("설치 도우미 종료 " + code + ": " + std::string(base::last_characters(error, helper_error_characters)));
}

} // namespace vorna::platform
