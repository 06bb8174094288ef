// The ops of a scenario on the folder-access question and the content
// index: opening the index settings, adding and removing indexed and
// excluded folders (also as another window would, through the settings
// file), re-indexing, answering the question, the instance ops, and the
// waits on the index and the question.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/service/index_progress.h"
#include "core/text/ui_language.h"
#include "ui/script/op_executor.h"

namespace vorna::ui {

// "index_settings", "add_index_folder", "add_index_excluded",
// "remove_index_excluded", "peer_add_index_excluded", "rebuild_index",
// "denied_reindex", "denied_open", "access_answer", "inject_denied",
// "open_window", "send_signal"; not_mine for any other name.
StepOutcome index_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                        kelv::Window& window, ExplorerView::Cx& cx);

// "wait_denied", "wait_tab_count", "wait_index_done", "wait_index_started",
// "wait_access_ready": checked every 100 ms up to "timeout_ms" (20 s).
kelv::Task<StepOutcome> run_index_wait_step(StepCall call);

// The index status as a wait's time-out shows it: "None", "Done { files: 12 }"...
std::string index_progress_form(const content::IndexProgress& progress);

// What the view reads of the process's index.
content::IndexProgress script_index_progress(kelv::App& app);
bool script_index_started(kelv::App& app);
std::vector<std::string> script_denied_folders(kelv::App& app);
// "{n} folders without access permission could not be indexed." with n the
// folders above, in the language.
std::string denied_folders_text(kelv::App& app, core::UiLanguage language);
// The excluded folders the running service leaves out (its patterns left
// aside); none while no service runs.
std::optional<std::vector<std::string>> script_service_excluded(kelv::App& app);

} // namespace vorna::ui
