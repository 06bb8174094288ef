#include "core/migration/legacy_data.h"

namespace vorna::core {
namespace {

const std::string* note_of(const std::vector<SectionNote>& notes, SnapshotSection section) {
    for (const SectionNote& note : notes)
        if (note.section == section) return &note.text;
    return nullptr;
}

template <class T> SectionSize one_if(const std::optional<T>& value) {
    return value ? SectionSize{true, 1} : SectionSize{};
}

template <class T> SectionSize list_size(const std::optional<std::vector<T>>& list) {
    return list ? SectionSize{true, list->size()} : SectionSize{};
}

} // namespace

const std::string* LegacyData::failure(SnapshotSection section) const {
    return note_of(failures, section);
}

const std::string* LegacyData::in_place_note(SnapshotSection section) const {
    return note_of(in_place, section);
}

void LegacyData::add_failure(SnapshotSection section, std::string reason) {
    failures.push_back({section, std::move(reason)});
}

SectionSize section_count(const LegacyData& data, SnapshotSection section) {
    using S = SnapshotSection;
    switch (section) {
    case S::shortcut: return one_if(data.shortcut);
    case S::categories: return one_if(data.categories);
    case S::history:
        return data.history ? SectionSize{true, history_entry_count(*data.history)} : SectionSize{};
    case S::quickLinks: return list_size(data.quick_links);
    case S::favorites: return list_size(data.favorites);
    case S::sidebar: return one_if(data.sidebar);
    case S::explorerShortcuts: return one_if(data.explorer_shortcuts);
    case S::viewState: return one_if(data.view_state);
    case S::fileTags: return list_size(data.file_tags);
    case S::usedTags: return list_size(data.used_tags);
    case S::index:
        return data.index ? SectionSize{true, data.index->roots.size() + data.index->excluded.size()} : SectionSize{};
    case S::contentShortcut: return one_if(data.content_shortcut);
    case S::browserShortcut: return one_if(data.browser_shortcut);
    case S::workspaces: return list_size(data.workspaces);
    case S::fileShelf: return list_size(data.file_shelf);
    case S::recentServers: return list_size(data.recent_servers);
    case S::indexLive: return one_if(data.index_live);
    }
    return {};
}

bool has_legacy_data(const LegacyData& data) {
    if (!data.in_place.empty() || !data.failures.empty()) return true;
    for (std::size_t i = 0; i < snapshot_section_count; ++i)
        if (section_count(data, static_cast<SnapshotSection>(i)).held) return true;
    return false;
}

ImportSource legacy_report_source(LegacySource source) {
    return source == LegacySource::windows ? ImportSource::windows : ImportSource::mac;
}

} // namespace vorna::core
