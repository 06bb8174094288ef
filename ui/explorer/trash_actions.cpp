// The Trash actions run on the background executor and touch only their
// own inputs and the shared Trash interface; the window hears of the result
// through its weak handle and says nothing when it was closed meanwhile.
#include "ui/explorer/trash_actions.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "core/path/path.h"
#include "core/text/placeholders.h"
#include "core/text/ui_text.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

namespace {

constexpr core::TextId text_and_more = 193;
constexpr core::TextId text_trash = 57;
constexpr core::TextId text_could_not_undo = 239;
constexpr core::TextId text_could_not_delete = 240;
constexpr core::TextId text_could_not_empty = 241;
constexpr std::size_t failures_named = 6;


// Each path's listed item, or a failure for a path the Trash no longer holds.
template <class Act>
std::vector<TrashFailure> for_each_listed(const core::TrashSource& trash, std::span<const std::string> paths, Act act) {
    std::vector<TrashFailure> failures;
    if (paths.empty()) return failures;
    auto listed = trash.list();
    for (const std::string& path : paths) {
        const core::TrashItem* item = nullptr;
        if (listed) {
            auto found = std::find_if(listed->begin(), listed->end(), [&](const core::TrashItem& i) { return i.path == path; });
            if (found != listed->end()) item = &*found;
        }
        if (item == nullptr) {
            const core::FsError error = listed ? core::FsError::os(ENOENT) : listed.error();
            failures.push_back({std::string(core::path_file_name(path)), error.display_text()});
            continue;
        }
        if (auto done = act(*item); !done) failures.push_back({item->name, done.error().display_text()});
    }
    return failures;
}

} // namespace

std::vector<TrashFailure> restore_trash_items(const core::TrashSource& trash, std::span<const std::string> paths) {
    return for_each_listed(trash, paths, [&](const core::TrashItem& item) { return trash.restore(item); });
}

std::vector<TrashFailure> delete_trash_items(const core::TrashSource& trash, std::span<const std::string> paths) {
    return for_each_listed(trash, paths, [&](const core::TrashItem& item) { return trash.delete_permanently(item); });
}

std::vector<TrashFailure> empty_trash(const core::TrashSource& trash, core::UiLanguage language) {
    auto listed = trash.list();
    if (!listed) return {{std::string(core::ui_text(language, text_trash)), listed.error().display_text()}};
    std::vector<TrashFailure> failures;
    for (const core::TrashItem& item : *listed) {
        if (auto done = trash.delete_permanently(item); !done) failures.push_back({item.name, done.error().display_text()});
    }
    return failures;
}

std::string failure_lines(const std::vector<TrashFailure>& failures, core::UiLanguage language) {
    std::string text;
    const std::size_t named = std::min(failures.size(), failures_named);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) text += '\n';
        text += failures[i].item + ": " + failures[i].reason;
    }
    if (failures.size() > failures_named) {
        text += '\n';
        text += core::fill_placeholders(core::ui_text(language, text_and_more),
                                        {{"n", std::to_string(failures.size() - failures_named)}});
    }
    return text;
}

namespace {

// Starts one Trash action: counted as file work from now until its
// background part ends, reported in the window when it is still open.
void start_trash_task(ExplorerView& view, core::TextId title, std::function<std::vector<TrashFailure>()> work,
                      ExplorerView::Cx& cx) {
    auto counted = std::make_shared<FileWorkGuard>();
    cx.spawn([weak = cx.weak_entity(), counted, title, language = view.language(),
              work = std::move(work)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<std::vector<TrashFailure>> job = app.background().spawn([counted, work = std::move(work)] {
              std::vector<TrashFailure> failures = work();
              counted->release();
              return failures;
          });
          std::vector<TrashFailure> failures = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              view.report_failures(std::string(core::ui_text(language, title)), failures, cx);
          });
      }).detach();
}

} // namespace

void ExplorerView::restore_from_trash(std::vector<std::string> paths, Cx& cx) {
    if (paths.empty() || !services.trash_source) return;
    start_trash_task(*this, text_could_not_undo,
                     [trash = services.trash_source, paths = std::move(paths)] { return restore_trash_items(*trash, paths); },
                     cx);
}

void ExplorerView::delete_permanently_task(std::vector<std::string> paths, Cx& cx) {
    if (!services.trash_source) return;
    start_trash_task(*this, text_could_not_delete,
                     [trash = services.trash_source, paths = std::move(paths)] { return delete_trash_items(*trash, paths); },
                     cx);
}

void ExplorerView::empty_trash_task(Cx& cx) {
    if (!services.trash_source) return;
    start_trash_task(*this, text_could_not_empty,
                     [trash = services.trash_source, language = language()] { return empty_trash(*trash, language); }, cx);
}

void ExplorerView::report_failures(std::string title, const std::vector<TrashFailure>& failures, Cx& cx) {
    if (!failures.empty()) present_message(std::move(title), failure_lines(failures, language()), cx);
    dispatch({core::ScreenCommand::Refresh{}}, cx);
}

} // namespace vorna::ui
