#include "core/stores/index_progress.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "core/fs/bounded_read.h"
#include "core/scope/path_forms.h"
#include "core/store/json_store.h"
#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

constexpr std::array<std::string_view, 6> state_names = {"waiting", "scanning", "finding",
                                                         "indexing", "done", "paused"};

// The members each state stores, in written order.
std::vector<std::string_view> members_of(ProgressState state) {
    switch (state) {
    case ProgressState::finding: return {"found", "read"};
    case ProgressState::indexing: return {"done", "total", "current"};
    case ProgressState::done: return {"files"};
    default: return {};
    }
}

std::uint64_t* counter_of(FolderProgress& progress, std::string_view key) {
    if (key == "found") return &progress.found;
    if (key == "read") return &progress.read;
    if (key == "done") return &progress.done;
    if (key == "total") return &progress.total;
    if (key == "files") return &progress.files;
    return nullptr;
}

std::uint64_t counter_value(const FolderProgress& progress, std::string_view key) {
    return *counter_of(const_cast<FolderProgress&>(progress), key);
}

// Lower ranks show more activity and win a merge.
int merge_rank(ProgressState state) {
    switch (state) {
    case ProgressState::indexing: return 0;
    case ProgressState::scanning:
    case ProgressState::finding: return 1;
    case ProgressState::waiting: return 2;
    case ProgressState::paused: return 3;
    case ProgressState::done: return 4;
    }
    return 4;
}

std::uint64_t age_ms(std::uint64_t now_ms, std::uint64_t updated_ms) {
    return now_ms > updated_ms ? now_ms - updated_ms : 0;
}

template <class N> std::optional<N> canonical_number(std::string_view text) {
    N value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::expected<FolderProgress, json::JsonError> FolderProgressForm::read(const json::JsonValue& value) const {
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "internally tagged enum FolderProgress"));
    const json::JsonMember* state_member = nullptr;
    for (const auto& member : value.as_object()) {
        if (member.key != "state") continue;
        if (state_member) return std::unexpected(json::duplicate_field("state", member.key_offset));
        state_member = &member;
    }
    if (!state_member) return std::unexpected(json::missing_field("state", value));
    const auto& name = state_member->value;
    if (!name.is_string()) return std::unexpected(json::invalid_type(name, "variant identifier"));
    FolderProgress progress;
    std::size_t index = 0;
    while (index < state_names.size() && state_names[index] != name.as_string()) ++index;
    if (index == state_names.size()) {
        return std::unexpected(json::unknown_variant(name.as_string(), state_names, name.source_offset()));
    }
    progress.state = static_cast<ProgressState>(index);
    const auto wanted = members_of(progress.state);
    std::vector<bool> seen(wanted.size(), false);
    for (const auto& member : value.as_object()) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (member.key != wanted[i]) continue;
            if (seen[i]) return std::unexpected(json::duplicate_field(member.key, member.key_offset));
            seen[i] = true;
            if (member.key == "current") {
                auto text = json::read_json<std::string>(member.value);
                if (!text) return std::unexpected(std::move(text.error()));
                progress.current = std::move(*text);
            } else {
                auto number = json::read_json<std::uint64_t>(member.value);
                if (!number) return std::unexpected(std::move(number.error()));
                *counter_of(progress, member.key) = *number;
            }
        }
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!seen[i]) return std::unexpected(json::missing_field(wanted[i], value));
    }
    return progress;
}

void FolderProgressForm::write(json::JsonWriter& writer, const FolderProgress& progress) const {
    writer.begin_object();
    writer.key("state");
    writer.string(state_names.at(static_cast<std::size_t>(progress.state)));
    for (auto key : members_of(progress.state)) {
        writer.key(key);
        if (key == "current") {
            writer.string(progress.current);
        } else {
            writer.unsigned_integer(counter_value(progress, key));
        }
    }
    writer.end_object();
}

std::expected<ProgressFolder, json::JsonError> ProgressFolderForm::read(const json::JsonValue& value) const {
    if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a tuple of size 2"));
    const auto& pair = value.as_array();
    if (pair.size() != 2) return std::unexpected(json::invalid_length(pair.size(), "a tuple of size 2", value));
    auto path = json::read_json<std::string>(pair[0]);
    if (!path) return std::unexpected(std::move(path.error()));
    auto progress = json::read_json<FolderProgress>(pair[1]);
    if (!progress) return std::unexpected(std::move(progress.error()));
    return ProgressFolder{std::move(*path), std::move(*progress)};
}

void ProgressFolderForm::write(json::JsonWriter& writer, const ProgressFolder& folder) const {
    writer.begin_array();
    writer.string(folder.path);
    json::write_json(writer, folder.progress);
    writer.end_array();
}

std::string progress_file_name(std::uint32_t pid, std::uint64_t number) {
    return fmt::format("index-progress-{}-{}.json", pid, number);
}

std::optional<ProgressFileName> parse_progress_file_name(std::string_view name) {
    constexpr std::string_view prefix = "index-progress-";
    constexpr std::string_view suffix = ".json";
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    auto middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    auto dash = middle.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto pid = canonical_number<std::uint32_t>(middle.substr(0, dash));
    auto number = canonical_number<std::uint64_t>(middle.substr(dash + 1));
    if (!pid || !number || progress_file_name(*pid, *number) != name) return std::nullopt;
    return ProgressFileName{*pid, *number};
}

std::uint64_t next_progress_window_number() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

std::optional<ProgressFileRef> next_progress_file(std::filesystem::directory_iterator& entries) {
    std::error_code error;
    for (std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) break;
        const auto& entry = *entries;
        auto name = parse_progress_file_name(entry.path().filename().string());
        if (!name) continue;
        std::error_code stat_error;
        const auto status = entry.symlink_status(stat_error);
        if (stat_error || !std::filesystem::is_regular_file(status)) continue;
        const auto size = entry.file_size(stat_error);
        if (stat_error || size > max_progress_file_size) continue;
        ProgressFileRef found{entry.path(), name->pid};
        entries.increment(error);
        if (error) entries = {};
        return found;
    }
    entries = {};
    return std::nullopt;
}

std::vector<ProgressFileRef> list_progress_files(const std::filesystem::path& folder) {
    std::vector<ProgressFileRef> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return found;
    while (auto next = next_progress_file(entries)) found.push_back(std::move(*next));
    std::ranges::sort(found, [](const ProgressFileRef& a, const ProgressFileRef& b) {
        if (a.path != b.path) return a.path < b.path;
        return a.pid < b.pid;
    });
    return found;
}

std::size_t count_progress_files(const std::filesystem::path& folder) { return list_progress_files(folder).size(); }

std::optional<ProgressFile> load_progress_file(const std::filesystem::path& path) {
    auto text = read_regular_file(path.native(), max_progress_file_size, FinalLink::refuse);
    if (!text) return std::nullopt;
    auto record = json::from_json_slice<ProgressFile>(*text);
    if (!record) return std::nullopt;
    return std::move(*record);
}

std::expected<void, StoreError> write_progress_file(const ProgressFile& record, const std::filesystem::path& path) {
    return write_json_file_atomic(path, record);
}

ProgressRefresh refresh_progress_file(const std::filesystem::path& path, std::span<const ProgressFolder> folders,
                                      std::uint64_t since_last_write_ms, std::uint64_t now_ms) {
    const bool unfinished = std::ranges::any_of(
        folders, [](const ProgressFolder& folder) { return folder.progress.state != ProgressState::done; });
    const std::uint64_t threshold = unfinished ? progress_refresh_busy_ms : progress_refresh_idle_ms;
    if (since_last_write_ms < threshold) return {.written = false, .result = {}};
    const ProgressFile record{.updated_ms = now_ms, .folders = {folders.begin(), folders.end()}};
    return {.written = true, .result = write_progress_file(record, path)};
}

void prune_progress_files(const std::filesystem::path& folder, std::uint64_t now_ms, std::uint64_t max_age_ms,
                          std::uint32_t own_pid) {
    for (const auto& file : list_progress_files(folder)) {
        if (file.pid == own_pid) continue;
        const auto record = load_progress_file(file.path);
        if (!record || age_ms(now_ms, record->updated_ms) <= max_age_ms) continue;
        std::error_code ignored;
        std::filesystem::remove(file.path, ignored);
    }
}

std::uint64_t now_millis() {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

ProgressByFolder progress_for_roots(const ProgressFile& file, std::span<const std::string> roots,
                                    std::uint64_t now_ms) {
    const bool fresh = age_ms(now_ms, file.updated_ms) <= progress_fresh_ms;
    ProgressByFolder found;
    for (const auto& root : roots) {
        const auto entry = std::ranges::find_if(
            file.folders, [&](const ProgressFolder& folder) { return path_text_eq(folder.path, root); });
        if (entry == file.folders.end()) continue;
        if (fresh || entry->progress.state == ProgressState::done) found.insert_or_assign(root, entry->progress);
    }
    return found;
}

ProgressByFolder merged_folder_progress(const std::filesystem::path& folder, std::span<const std::string> roots,
                                        std::uint64_t now_ms) {
    struct Kept {
        FolderProgress progress;
        std::uint64_t updated_ms = 0;
    };
    std::map<std::string, Kept> kept;
    for (const auto& ref : list_progress_files(folder)) {
        const ProgressFile file = load_progress_file(ref.path).value_or(ProgressFile{});
        for (auto& [root, progress] : progress_for_roots(file, roots, now_ms)) {
            auto [at, inserted] = kept.try_emplace(root, Kept{progress, file.updated_ms});
            if (inserted) continue;
            const int rank = merge_rank(progress.state);
            const int kept_rank = merge_rank(at->second.progress.state);
            if (rank < kept_rank || (rank == kept_rank && at->second.updated_ms < file.updated_ms))
                at->second = Kept{std::move(progress), file.updated_ms};
        }
    }
    ProgressByFolder merged;
    for (auto& [root, entry] : kept) merged.emplace(root, std::move(entry.progress));
    return merged;
}

std::string index_update_text(UiLanguage language, std::uint64_t read) {
    if (read == 0) return std::string(ui_text(language, text::index_updating));
    return fill_placeholders(ui_text(language, text::index_updating_newly_added), {{"read", fmt::format("{}", read)}});
}

std::string folder_progress_text(const FolderProgress& progress, UiLanguage language) {
    switch (progress.state) {
    case ProgressState::waiting: return std::string(ui_text(language, text::index_waiting));
    case ProgressState::scanning: return std::string(ui_text(language, text::index_finding_documents));
    case ProgressState::paused: return std::string(ui_text(language, text::index_state_paused));
    case ProgressState::finding: return index_update_text(language, progress.read);
    case ProgressState::done:
        return fill_text(language, text::index_indexed_files, {{"files", fmt::format("{}", progress.files)}});
    case ProgressState::indexing: {
        auto done_text = fmt::format("{}", progress.done);
        auto total_text = fmt::format("{}", progress.total);
        const TextId row = progress.current.empty() ? text::index_indexing_counts : text::index_indexing_counts_current;
        return fill_placeholders(ui_text(language, row),
                                 {{"done", done_text}, {"total", total_text}, {"current", progress.current}});
    }
    }
    return {};
}

std::optional<std::string> folder_progress_detail(UiLanguage language, std::string_view headline,
                                                  const FolderProgress& progress) {
    std::string line = folder_progress_text(progress, language);
    if ((progress.state == ProgressState::paused && headline == ui_text(language, text::index_paused)) ||
        headline == line)
        return std::nullopt;
    if (progress.state == ProgressState::indexing && !progress.current.empty()) {
        const std::string count = fill_placeholders(
            ui_text(language, text::index_indexing_counts),
            {{"done", fmt::format("{}", progress.done)}, {"total", fmt::format("{}", progress.total)}});
        if (headline == count) return progress.current;
    }
    return line;
}

} // namespace vorna::core

namespace vorna::core::json {

std::expected<std::vector<ProgressFolder>, JsonError>
JsonForm<std::vector<ProgressFolder>>::read(const JsonValue& value) const {
    // Only the pair form: a reader that took another would prune or merge a
    // file no writer of this form made.
    std::vector<ProgressFolder> folders;
    if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
    for (const auto& item : value.as_array()) {
        auto folder = read_json<ProgressFolder>(item);
        if (!folder) return std::unexpected(std::move(folder.error()));
        folders.push_back(std::move(*folder));
    }
    return folders;
}

void JsonForm<std::vector<ProgressFolder>>::write(JsonWriter& writer, const std::vector<ProgressFolder>& folders) const {
    writer.begin_array();
    for (const auto& folder : folders) write_json(writer, folder);
    writer.end_array();
}

} // namespace vorna::core::json
