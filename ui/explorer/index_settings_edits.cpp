#include "ui/explorer/index_settings_edits.h"

#include <iostream>
#include <string>
#include <utility>

#include "core/scope/root_lists.h"
#include "core/store/data_folder.h"
#include "core/store/store_error.h"
#include "core/stores/index_settings.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/folder_choice.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/index_settings_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/shell/windows.h"

namespace vorna::ui {

namespace {

std::vector<std::string>& exclusion_list_of(core::IndexSettings& settings, std::string_view text) {
    return core::is_folder_path_entry(text) ? settings.excluded : settings.patterns;
}

// The process's indexing follows the settings file once this update has
// ended: it redraws every window.
void hand_settings_to_index(ExplorerView& view, kelv::App& app) {
    const ContentIndexingHost* host = app.try_global<ContentIndexingHost>();
    if (!host || !host->indexing) return;
    app.foreground_executor().post([&app, indexing = host->indexing, folder = view.services.data_folder,
                                    fs = view.services.fs] { reload_content_indexing(app, indexing, folder, fs); });
}

// After this update has ended, the window reads the file again and so does
// every other one, and each shown search follows the new exclusions: the
// saving window's at once rather than at its next look at the file. A
// window closed meanwhile is left out.
void index_settings_saved(kelv::WeakEntity<ExplorerView> weak, kelv::App& app) {
    app.foreground_executor()
        .spawn([&app, weak = std::move(weak)]() -> kelv::Task<void> {
            weak.update(app, [](ExplorerView& view, ExplorerView::Cx& cx) {
                reload_index_settings(view);
                (void)resync_search_scope(view, cx);
                cx.notify();
            });
            co_return;
        })
        .detach();
}

void tell_windows_of_save(const ExplorerView& view, ExplorerView::Cx& cx) {
    index_settings_saved(cx.weak_entity(), cx.app());
    for (const ViewEntry& entry : live_explorer_windows(cx.app())) {
        if (view.window_id && entry.window == *view.window_id) continue;
        index_settings_saved(entry.view, cx.app());
    }
}

} // namespace

std::optional<std::filesystem::path> index_settings_path(const ExplorerView& view) {
    if (!view.services.data_folder) return std::nullopt;
    return core::explorer_folder(*view.services.data_folder) / "index-settings.json";
}

void load_index_settings(ExplorerView& view) {
    const std::optional<std::filesystem::path> path = index_settings_path(view);
    if (!path) return;
    auto loaded = core::IndexSettings::load_or_default(*path);
    if (!loaded) {
        core::print_store_failure("색인 설정을 읽지 못함: ", loaded.error());
        return;
    }
    view.index_edits->index_settings = *loaded;
    view.index_edits->index_settings_base = std::move(*loaded);
}

bool update_index_scope(ExplorerView& view, std::string_view text, bool exclude, bool add) {
    if (exclude) {
        std::vector<std::string>& list = exclusion_list_of(view.index_edits->index_settings, text);
        return add ? core::push_unique_path(list, text) : core::remove_path(list, text);
    }
    if (!add) return core::remove_path(view.index_edits->index_settings.folders, text);
    if (!core::push_unique_path(view.index_edits->index_settings.folders, text)) return false;
    // The user chose what to index: a start held back for a question waits no more.
    end_index_start_deferral();
    return true;
}

void remove_index_entry(ExplorerView& view, std::string_view text, bool exclude, ExplorerView::Cx& cx) {
    update_index_scope(view, text, exclude, false);
    save_index_settings(view, cx);
    cx.notify();
}

void add_index_exclusion(ExplorerView& view, std::string_view text, ExplorerView::Cx& cx) {
    core::push_unique_path(exclusion_list_of(view.index_edits->index_settings, text), text);
    save_index_settings(view, cx);
    cx.notify();
}

void remove_index_exclusion(ExplorerView& view, std::string_view text, ExplorerView::Cx& cx) {
    core::remove_path(exclusion_list_of(view.index_edits->index_settings, text), text);
    save_index_settings(view, cx);
    cx.notify();
}

void add_index_exclusion_from_input(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.sheet || !view.sheet->is<sheet::IndexSettings>() || !view.sheets->sheet_inputs[0]) return;
    const std::optional<std::string> entry = core::normalize_exclusion_input(view.sheets->sheet_inputs[0]->text());
    if (!entry) return;
    view.sheets->sheet_inputs[0]->set_text("");
    core::push_unique_path(exclusion_list_of(view.index_edits->index_settings, *entry), *entry);
    save_index_settings(view, cx);
    cx.notify();
}

void pick_index_folder(ExplorerView& view, bool exclude, ExplorerView::Cx& cx) {
    choose_folders(
        std::string(core::ui_text(view.language(), exclude ? core::text::index_pick_exclude : core::text::index_pick_index)),
        true,
        [exclude](ExplorerView& view, const std::vector<std::string>& paths, ExplorerView::Cx& cx) {
            apply_picked_index_folders(view, paths, exclude, cx);
        },
        cx);
}

void apply_picked_index_folders(ExplorerView& view, const std::vector<std::string>& paths, bool exclude, ExplorerView::Cx& cx) {
    for (const std::string& path : paths)
        update_index_scope(view, path, exclude, true);
    view.index_edits->index_settings.onboarded = true;
    save_index_settings(view, cx);
    cx.notify();
}

void set_live_indexing(ExplorerView& view, bool live, ExplorerView::Cx& cx) {
    if (view.index_edits->index_settings.live == live) return;
    view.index_edits->index_settings.live = live;
    save_index_settings(view, cx);
    cx.notify();
}

void save_index_settings(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::optional<std::filesystem::path> path = index_settings_path(view);
    if (!path) return;
    auto merged = core::IndexSettings::update_locked(*path, view.index_edits->index_settings_base, view.index_edits->index_settings);
    if (!merged) {
        core::print_store_failure("색인 설정을 저장하지 못함: ", merged.error());
        return;
    }
    view.index_edits->index_settings = *merged;
    view.index_edits->index_settings_base = std::move(*merged);
    hand_settings_to_index(view, cx.app());
    tell_windows_of_save(view, cx);
}

void reload_index_settings(ExplorerView& view) {
    const std::optional<std::filesystem::path> path = index_settings_path(view);
    if (!path) return;
    auto file = core::IndexSettings::load_or_default(*path);
    if (!file) return;
    core::IndexSettings merged = *file;
    core::merge_path_list_change(merged.folders, view.index_edits->index_settings_base.folders, view.index_edits->index_settings.folders);
    core::merge_path_list_change(merged.excluded, view.index_edits->index_settings_base.excluded, view.index_edits->index_settings.excluded);
    core::merge_path_list_change(merged.patterns, view.index_edits->index_settings_base.patterns, view.index_edits->index_settings.patterns);
    if (view.index_edits->index_settings.live != view.index_edits->index_settings_base.live) merged.live = view.index_edits->index_settings.live;
    if (view.index_edits->index_settings.onboarded != view.index_edits->index_settings_base.onboarded) merged.onboarded = view.index_edits->index_settings.onboarded;
    if (view.index_edits->index_settings.semantic_prompt_off != view.index_edits->index_settings_base.semantic_prompt_off)
        merged.semantic_prompt_off = view.index_edits->index_settings.semantic_prompt_off;
    view.index_edits->index_settings = std::move(merged);
    view.index_edits->index_settings_base = std::move(*file);
}

void request_reindex(ExplorerView& view, ExplorerView::Cx& cx) {
    end_index_start_deferral();
    if (view.index_edits->index_settings.folders.empty()) return;
    if (const ContentIndexingHost* host = cx.app().try_global<ContentIndexingHost>(); host && host->indexing) {
        // After this update: the requests redraw every window.
        cx.app().foreground_executor().post([app = &cx.app(), indexing = host->indexing,
                                             folders = view.index_edits->index_settings.folders, data = view.services.data_folder,
                                             fs = view.services.fs] {
            reindex_content_folders(*app, indexing, folders, data, fs);
        });
    }
    cx.notify();
}

void open_index_settings(ExplorerView& view, ExplorerView::Cx& cx) {
    open_sheet(view, sheet::IndexSettings{}, cx);
    cx.notify();
    if (view.index_edits->gpu_available == GpuAvailability::unknown) gpu_check_task(cx);
}

} // namespace vorna::ui
