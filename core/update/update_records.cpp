#include "core/update/update_records.h"

#include <unistd.h>

#include <algorithm>

#include "core/fs/bounded_read.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/store/json_store.h"
#include "core/update/record_values.h"
#include "core/update/signed_feed.h"

namespace vorna::core {

namespace {

std::optional<std::string> read_record(const std::filesystem::path& path, std::size_t limit) {
    // A FIFO or a device reads as no record; a file past the limit too.
    auto bytes = read_regular_file(path.native(), limit, FinalLink::follow);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

} // namespace

bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto parts = [](const std::filesystem::path& path) {
        std::vector<std::string> names;
        for (const auto& part : path)
            if (!part.empty() && part != "/") names.push_back(part.string());
        return std::pair{path.is_absolute(), names};
    };
    return parts(a) == parts(b);
}

std::optional<PendingInstall> parse_pending_install(std::string_view bytes) {
    auto record = json::from_json_slice<PendingInstall>(bytes);
    if (!record) return std::nullopt;
    return std::move(*record);
}

std::optional<PendingInstall> load_pending_install(const std::filesystem::path& data_folder) {
    auto bytes = read_record(data_folder / pending_install_file, update_record_byte_limit);
    if (!bytes) return std::nullopt;
    return parse_pending_install(*bytes);
}

std::expected<void, StoreError> save_pending_install(const PendingInstall& record,
                                                     const std::filesystem::path& data_folder) {
    return write_json_file_atomic(data_folder / pending_install_file, record);
}

void remove_pending_install(const std::filesystem::path& data_folder) {
    (void)::unlink((data_folder / pending_install_file).c_str());
}

bool pending_install_belongs_to(const PendingInstall& record, std::string_view running_version,
                                std::uint64_t running_build, const std::filesystem::path& install_folder) {
    const std::strong_ordering order = compare_versions(record.version, running_version);
    if (!(order > 0 || (order == 0 && record.build > running_build))) return false;
    if (!same_path_components(record.install, install_folder)) return false;
    std::error_code error;
    return !record.archive.empty() && std::filesystem::is_regular_file(record.archive, error);
}

std::optional<UpdateResult> parse_update_result(std::string_view bytes, std::string_view channel) {
    if (bytes.size() > update_result_byte_limit) return std::nullopt;
    auto value = json::parse_json_value_unlocated(bytes);
    if (!value || !value->is_object()) return std::nullopt;
    const std::string* phase = json_string_member(*value, "phase");
    const std::string* written_channel = json_string_member(*value, "channel");
    const std::string* version = json_string_member(*value, "version");
    if (phase == nullptr || written_channel == nullptr || *written_channel != channel || version == nullptr)
        return std::nullopt;
    const std::string* detail = json_string_member(*value, "detail");
    UpdateResult result{.version = *version,
                        .start_failed = detail != nullptr && *detail == "Updated Vorna failed to start."};
    if (*phase == "installed") result.phase = UpdateResultPhase::installed;
    else if (*phase == "rolledBack") result.phase = UpdateResultPhase::rolledBack;
    else if (*phase == "restoreFailed") result.phase = UpdateResultPhase::restoreFailed;
    else return std::nullopt;
    return result;
}

std::optional<UpdateResult> take_update_result(const std::filesystem::path& data_folder, std::string_view channel) {
    const std::filesystem::path path = data_folder / update_result_file;
    // Read a little past the limit, so that a longer file is seen as one.
    auto bytes = read_record(path, update_result_byte_limit + 1);
    if (!bytes) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) (void)::unlink(path.c_str());
        return std::nullopt;
    }
    (void)::unlink(path.c_str());
    return parse_update_result(*bytes, channel);
}

std::vector<std::string> parse_refused_versions(std::string_view bytes) {
    std::vector<std::string> versions;
    if (bytes.size() > update_record_byte_limit) return versions;
    auto value = json::parse_json_value_unlocated(bytes);
    if (!value || !value->is_object()) return versions;
    const json::JsonValue* list = value->find("versions");
    if (list == nullptr || !list->is_array()) return versions;
    for (const json::JsonValue& item : list->as_array())
        if (item.is_string() && !item.as_string().empty() && std::ranges::find(versions, item.as_string()) == versions.end())
            versions.push_back(item.as_string());
    return versions;
}

std::vector<std::string> load_refused_versions(const std::filesystem::path& data_folder) {
    auto bytes = read_record(data_folder / refused_versions_file, update_record_byte_limit);
    if (!bytes) return {};
    return parse_refused_versions(*bytes);
}

std::vector<std::string> refuse_version(const std::filesystem::path& data_folder, std::string_view version) {
    std::vector<std::string> versions = load_refused_versions(data_folder);
    if (version.empty() || std::ranges::find(versions, version) != versions.end()) return versions;
    versions.emplace_back(version);
    json::JsonArray items;
    for (const std::string& each : versions) items.emplace_back(each);
    json::JsonObject members;
    members.push_back({.key = "versions", .value = json::JsonValue(std::move(items))});
    // A record that cannot be written leaves the version to be offered again.
    if (auto text = json::to_json_compact(json::JsonValue(std::move(members))))
        (void)write_store_text(data_folder / refused_versions_file, *text);
    return versions;
}

UpdatePrefs parse_update_prefs(std::string_view bytes) {
    auto prefs = json::from_json_slice<UpdatePrefs>(bytes);
    if (!prefs) return UpdatePrefs{};
    return *prefs;
}

UpdatePrefs load_update_prefs(const std::filesystem::path& data_folder) {
    auto bytes = read_record(data_folder / update_prefs_file, update_record_byte_limit);
    if (!bytes) return UpdatePrefs{};
    return parse_update_prefs(*bytes);
}

std::expected<void, StoreError> save_update_prefs(const UpdatePrefs& prefs, const std::filesystem::path& data_folder) {
    return write_json_file_atomic(data_folder / update_prefs_file, prefs);
}

BuildIdentity expected_build_identity(std::string_view version, std::uint64_t build, const UpdatePlatform& platform,
                                      const UpdateSources& sources) {
    BuildIdentity identity{.channel = platform.channel == 1 ? "dev" : "production",
                           .version = std::string(version),
                           .build = build,
                           .arch = platform.arch == 1 ? "arm64" : "x64",
                           .app = "vorna",
                           .os = platform.system == update_system_macos     ? "macos"
                                 : platform.system == update_system_windows ? "windows"
                                                                            : "linux",
                           .feed = sources.feed_url,
                           .policy = sources.policy_url};
    std::vector<std::string> ids;
    for (const std::string& text : sources.keys) {
        if (auto key = decode_public_key(text))
            ids.push_back(key_id(std::span(reinterpret_cast<const std::uint8_t*>(key->data()), key->size())));
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    identity.keys = std::move(ids);
    return identity;
}

BuildIdentity test_build_identity(bool architecture_specific, bool arm64, bool development, std::string_view version,
                                  std::uint64_t build) {
    return BuildIdentity{.channel = development ? "dev" : "production",
                         .version = std::string(version),
                         .build = build,
                         .arch = architecture_specific ? (arm64 ? "arm64" : "x64") : "universal",
                         .commit = "0123456789ab"};
}

} // namespace vorna::core
