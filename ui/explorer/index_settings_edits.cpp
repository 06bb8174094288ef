#include <iostream>
#include <string>
#include <utility>

#include "core/scope/root_lists.h"
#include "core/store/store_error.h"
#include "core/stores/index_settings.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/explorer/explorer_view.h"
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
                view.reload_index_settings();
                (void)view.resync_search_scope(cx);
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

std::optional<std::filesystem::path> ExplorerView::index_settings_path() const {
    if (!services.data_folder) return std::nullopt;
    return *services.data_folder / "explorer" / "index-settings.json";
}

void ExplorerView::load_index_settings() {
    const std::optional<std::filesystem::path> path = index_settings_path();
    if (!path) return;
    auto loaded = core::IndexSettings::load_or_default(*path);
    if (!loaded) {
        core::print_store_failure("색인 설정을 읽지 못함: ", loaded.error());
        return;
    }
    index_settings = *loaded;
    index_settings_base = std::move(*loaded);
}

bool ExplorerView::update_index_scope(std::string_view text, bool exclude, bool add) {
    if (exclude) {
        std::vector<std::string>& list = exclusion_list_of(index_settings, text);
        return add ? core::push_unique_path(list, text) : core::remove_path(list, text);
    }
    if (!add) return core::remove_path(index_settings.folders, text);
    if (!core::push_unique_path(index_settings.folders, text)) return false;
    // The user chose what to index: a start held back for a question waits no more.
    end_index_start_deferral();
    return true;
}

void ExplorerView::remove_index_entry(std::string_view text, bool exclude, Cx& cx) {
    update_index_scope(text, exclude, false);
    save_index_settings(cx);
    cx.notify();
}

void ExplorerView::add_index_exclusion(std::string_view text, Cx& cx) {
    core::push_unique_path(exclusion_list_of(index_settings, text), text);
    save_index_settings(cx);
    cx.notify();
}

void ExplorerView::remove_index_exclusion(std::string_view text, Cx& cx) {
    core::remove_path(exclusion_list_of(index_settings, text), text);
    save_index_settings(cx);
    cx.notify();
}

void ExplorerView::add_index_exclusion_from_input(Cx& cx) {
    if (!sheet || !sheet->is<sheet::IndexSettings>() || !sheets->sheet_inputs[0]) return;
    const std::optional<std::string> entry = core::normalize_exclusion_input(sheets->sheet_inputs[0]->text());
    if (!entry) return;
    sheets->sheet_inputs[0]->set_text("");
    core::push_unique_path(exclusion_list_of(index_settings, *entry), *entry);
    save_index_settings(cx);
    cx.notify();
}

void ExplorerView::pick_index_folder(bool exclude, Cx& cx) {
    kelv::OneshotReceiver<kelv::PathsResult> answer = cx.app().platform().prompt_for_paths(
        {.files = false,
         .directories = true,
         .multiple = true,
         .prompt = std::string(
             core::ui_text(language(), exclude ? core::text::index_pick_exclude : core::text::index_pick_index))});
    cx.spawn([weak = cx.weak_entity(), answer = std::move(answer),
              exclude](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          std::expected<kelv::PathsResult, kelv::Cancelled> chosen = co_await answer;
          // No picker, cancelled, or nothing picked: nothing happens.
          if (!chosen || !*chosen || !**chosen || (**chosen)->empty()) co_return;
          std::vector<std::string> paths;
          for (const std::filesystem::path& path : *(**chosen))
              paths.push_back(path.string());
          weak.update(app.app(),
                      [&](ExplorerView& view, Cx& cx) { view.apply_picked_index_folders(paths, exclude, cx); });
      }).detach();
}

void ExplorerView::apply_picked_index_folders(const std::vector<std::string>& paths, bool exclude, Cx& cx) {
    for (const std::string& path : paths)
        update_index_scope(path, exclude, true);
    index_settings.onboarded = true;
    save_index_settings(cx);
    cx.notify();
}

void ExplorerView::set_live_indexing(bool live, Cx& cx) {
    if (index_settings.live == live) return;
    index_settings.live = live;
    save_index_settings(cx);
    cx.notify();
}

void ExplorerView::save_index_settings(Cx& cx) {
    const std::optional<std::filesystem::path> path = index_settings_path();
    if (!path) return;
    auto merged = core::IndexSettings::update_locked(*path, index_settings_base, index_settings);
    if (!merged) {
        core::print_store_failure("색인 설정을 저장하지 못함: ", merged.error());
        return;
    }
    index_settings = *merged;
    index_settings_base = std::move(*merged);
    hand_settings_to_index(*this, cx.app());
    tell_windows_of_save(*this, cx);
}

void ExplorerView::reload_index_settings() {
    const std::optional<std::filesystem::path> path = index_settings_path();
    if (!path) return;
    auto file = core::IndexSettings::load_or_default(*path);
    if (!file) return;
    core::IndexSettings merged = *file;
    core::merge_path_list_change(merged.folders, index_settings_base.folders, index_settings.folders);
    core::merge_path_list_change(merged.excluded, index_settings_base.excluded, index_settings.excluded);
    core::merge_path_list_change(merged.patterns, index_settings_base.patterns, index_settings.patterns);
    if (index_settings.live != index_settings_base.live) merged.live = index_settings.live;
    if (index_settings.onboarded != index_settings_base.onboarded) merged.onboarded = index_settings.onboarded;
    if (index_settings.semantic_prompt_off != index_settings_base.semantic_prompt_off)
        merged.semantic_prompt_off = index_settings.semantic_prompt_off;
    index_settings = std::move(merged);
    index_settings_base = std::move(*file);
}

void ExplorerView::request_reindex(Cx& cx) {
    end_index_start_deferral();
    if (index_settings.folders.empty()) return;
    if (const ContentIndexingHost* host = cx.app().try_global<ContentIndexingHost>(); host && host->indexing) {
        // After this update: the requests redraw every window.
        cx.app().foreground_executor().post([app = &cx.app(), indexing = host->indexing,
                                             folders = index_settings.folders, data = services.data_folder,
                                             fs = services.fs] {
            reindex_content_folders(*app, indexing, folders, data, fs);
        });
    }
    cx.notify();
}

void ExplorerView::open_index_settings(Cx& cx) {
    open_sheet(*this, sheet::IndexSettings{}, cx);
    cx.notify();
    if (gpu_available == GpuAvailability::unknown) gpu_check_task(cx);
}

} // namespace vorna::ui
