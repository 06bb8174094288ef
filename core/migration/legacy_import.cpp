#include "core/migration/legacy_import.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/migration/legacy_snapshot.h"
#include "core/migration/new_file.h"
#include "core/migration/snapshot_adoption.h"
#include "core/migration/store_contents.h"

namespace vorna::core {
namespace {

namespace st = import_status;
using S = SnapshotSection;

std::string shared_file_unread(std::string_view file) {
    return fmt::format(fmt::runtime(shared_file_unread_text), file);
}

// The sections of one file shared by several, reported with the file's state.
void report_shared_file(const LegacyData& data, std::span<const S> sections, const std::optional<Status>& file_state,
                        std::vector<ReportItem>& items) {
    for (S section : sections) {
        if (const std::string* reason = data.failure(section)) {
            items.push_back({section, st::Failed{*reason}});
        } else if (!section_count(data, section).held || !file_state) {
            items.push_back({section, st::Absent{}});
        } else {
            items.push_back({section, *file_state});
        }
    }
}

bool any_failed(const LegacyData& data, std::span<const S> sections) {
    return std::ranges::any_of(sections, [&](S section) { return data.failure(section) != nullptr; });
}

bool any_held(const LegacyData& data, std::span<const S> sections) {
    return std::ranges::any_of(sections, [&](S section) { return section_count(data, section).held; });
}

void write_settings(const std::filesystem::path& data_folder, const LegacyData& data, bool unfinished,
                    std::vector<ReportItem>& items) {
    static constexpr std::array<S, 4> sections{S::shortcut, S::contentShortcut, S::browserShortcut, S::categories};
    std::optional<Status> file_state;
    if (any_held(data, sections)) {
        if (any_failed(data, sections)) file_state = st::Failed{shared_file_unread(settings_file_name)};
        else file_state = save_import_target(data_folder, settings_file_name, settings_content(data), 1, unfinished);
    }
    report_shared_file(data, sections, file_state, items);
}

void write_stores(const std::filesystem::path& data_folder, const LegacyData& data, bool unfinished,
                  std::vector<ReportItem>& items) {
    std::vector<std::optional<ImportContent>> contents;
    for (const StoreTarget& target : store_targets()) {
        const bool unread_index = target.section == S::index && data.failure(S::index) != nullptr;
        contents.push_back(unread_index ? std::nullopt : target.build(data));
    }
    for (std::size_t i = 0; i < store_targets().size(); ++i) {
        const StoreTarget& target = store_targets()[i];
        if (!contents[i]) {
            if (const std::string* note = data.in_place_note(target.section))
                items.push_back({target.section, st::InPlace{*note}});
            else if (const std::string* reason = data.failure(target.section))
                items.push_back({target.section, st::Failed{*reason}});
            else
                items.push_back({target.section, st::Absent{}});
            continue;
        }
        const SectionSize size = section_count(data, target.section);
        items.push_back({target.section, save_import_target(data_folder, target.target, *contents[i],
                                                            size.held ? size.count : 0, unfinished)});
    }
}

// What became of the legacy snapshot file.
struct SnapshotWrite {
    bool needed = false;
    bool written = false;        // created by this run
    std::optional<Status> state; // kept or failed when not written
    bool failed() const { return state && std::holds_alternative<st::Failed>(*state); }
};

SnapshotWrite write_snapshot(const std::filesystem::path& data_folder, const LegacyData& data,
                             const LegacySnapshot& snapshot) {
    SnapshotWrite result;
    result.needed = needs_legacy_snapshot(data);
    if (!result.needed) return result;
    static constexpr std::array<S, 4> sections{S::workspaces, S::fileShelf, S::recentServers, S::indexLive};
    if (any_failed(data, sections)) {
        result.state = st::Failed{shared_file_unread(legacy_snapshot_path)};
        return result;
    }
    auto text = legacy_snapshot_text(snapshot);
    if (!text) {
        result.state = st::Failed{text.error().text()};
        return result;
    }
    auto written = write_new_file(data_folder / legacy_snapshot_path, *text);
    if (!written) result.state = st::Failed{written.error().display_text()};
    else if (*written == NewFileOutcome::already_there) result.state = st::Kept{std::string(legacy_snapshot_path)};
    else result.written = true;
    return result;
}

void adopt_sections(const std::filesystem::path& data_folder, const LegacyData& data, const LegacySnapshot& snapshot,
                    const SnapshotWrite& written, std::vector<ReportItem>& items) {
    const Adopted adopted = load_adopted_state(data_folder);
    std::vector<ReportItem> decided;
    std::vector<SectionFile> pending;
    for (S section : {S::workspaces, S::fileShelf, S::recentServers}) {
        std::optional<SectionFile> file = snapshot_section_file(snapshot, section);
        if (const std::string* reason = data.failure(section)) decided.push_back({section, st::Failed{*reason}});
        else if (!file) decided.push_back({section, st::Absent{}});
        else if (written.failed()) decided.push_back({section, *written.state});
        else if (std::ranges::find(adopted.done, section) != adopted.done.end())
            decided.push_back({section, st::Kept{file->path}});
        else pending.push_back(std::move(*file));
    }
    std::vector<ReportItem> adopted_items = adopt_snapshot_files(data_folder, std::move(pending));
    for (S section : {S::workspaces, S::fileShelf, S::recentServers}) {
        for (auto* list : {&decided, &adopted_items}) {
            auto found = std::ranges::find(*list, section, &ReportItem::item);
            if (found != list->end()) items.push_back(*found);
        }
    }
}

Status index_live_state(const LegacyData& data, const SnapshotWrite& written) {
    if (const std::string* reason = data.failure(S::indexLive)) return st::Failed{*reason};
    if (!data.index_live || !written.needed) return st::Absent{};
    if (written.written) return st::Saved{1};
    return *written.state;
}

} // namespace

Report import_legacy_data(const std::filesystem::path& data_folder, const LegacyData& data, double now) {
    Report report;
    report.source = legacy_report_source(data.source);
    report.location = data.location;
    report.time = now;
    // No report at all: an earlier run that wrote files was killed before it
    // could report, and what it wrote is this import's own.
    std::error_code error;
    const bool unfinished = !std::filesystem::exists(data_folder / complete_report_path, error) &&
                            !std::filesystem::exists(data_folder / attempt_report_path, error);
    write_settings(data_folder, data, unfinished, report.items);
    write_stores(data_folder, data, unfinished, report.items);
    const LegacySnapshot snapshot = legacy_snapshot_of(data);
    const SnapshotWrite written = write_snapshot(data_folder, data, snapshot);
    adopt_sections(data_folder, data, snapshot, written, report.items);
    report.items.push_back({S::indexLive, index_live_state(data, written)});
    report.complete = std::ranges::none_of(
        report.items, [](const ReportItem& item) { return std::holds_alternative<st::Failed>(item.state); });
    (void)write_import_report(data_folder, report);
    return report;
}

} // namespace vorna::core
