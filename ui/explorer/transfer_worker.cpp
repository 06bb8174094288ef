#include "ui/explorer/transfer_worker.h"

#include <algorithm>
#include <unordered_map>

#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/transfers/transfer_runner.h"
#include "kelv/app/app.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/background_tasks.h"

namespace vorna::ui {

namespace {

bool contains_path(const std::vector<std::string>& paths, std::string_view path) {
    return std::ranges::find(paths, path) != paths.end();
}

} // namespace

std::vector<std::string> case_only_nested_items(const core::LocalFileSystem& fs, const std::vector<std::string>& items,
                                                const std::vector<std::string>& folders) {
    std::vector<std::string> nested;
    for (const std::string& item : items) {
        for (const std::string& folder : folders) {
            if (core::path_within(item, folder)) break; // inside by its spelling: not this kind
            if (!core::path_key_within(core::lower_case(item), core::lower_case(folder))) continue;
            if (item.size() < folder.size()) continue;
            const auto lead = fs.identity(std::string_view(item).substr(0, folder.size()));
            const auto own = fs.identity(folder);
            if (lead && own && *lead == *own) {
                nested.push_back(item);
                break;
            }
        }
    }
    return nested;
}

std::vector<std::string> covered_paths(const TransferBatch& batch, const core::TransferJob& job,
                                       const std::vector<std::string>& completed) {
    const std::vector<std::string>& job_items = job.operation.items;
    if (job_items.empty() || !contains_path(completed, job_items.front())) return {};
    const std::string moved = core::queued_source_path(job_items.front());
    const bool folder = std::ranges::any_of(
        batch.folders, [&](const std::string& candidate) { return core::queued_source_path(candidate) == moved; });
    std::vector<std::string> covered;
    for (const std::string& item : batch.items) {
        const bool inside = folder && (core::path_within(item, moved) ||
                                       (contains_path(batch.nested, item) &&
                                        core::path_key_within(core::lower_case(item), core::lower_case(moved))));
        if (core::queued_source_path(item) == moved || inside) covered.push_back(item);
    }
    return covered;
}

void queue_transfer(ExplorerView& view, core::FileOperation operation, ExplorerView::Cx& cx,
                    std::optional<platform::CheckedFolder> checked_destination) {
    const core::LocalFileSystem& fs = *view.services.fs;
    const bool move = operation.kind == core::OperationKind::Move;
    // A folder and items inside it make one row, for the folder; each kept
    // item takes the name and status asked for it where it stood.
    core::TopLevelItems top_level = core::top_level_items(fs, operation.items);
    const std::vector<std::string>& top = top_level.items;
    std::vector<std::optional<std::string>> names;
    std::vector<core::PlannedStatus> statuses;
    bool statuses_follow = true; // the statuses handed on form a prefix of the items
    std::vector<std::string> folders = std::move(top_level.folders);
    // Where each item was first asked for; a search per item would make a large request quadratic.
    std::unordered_map<std::string_view, std::size_t> first_index;
    first_index.reserve(operation.items.size());
    for (std::size_t i = 0; i < operation.items.size(); ++i)
        first_index.try_emplace(operation.items[i], i);
    for (const std::string& item : top) {
        const std::size_t index = first_index.at(item);
        if (!operation.names.empty()) {
            names.emplace_back();
            if (index < operation.names.size() && !operation.names[index].empty())
                names.back() = operation.names[index];
        }
        if (statuses_follow && index < operation.statuses.size()) {
            statuses.push_back(operation.statuses[index]);
        } else {
            statuses_follow = false;
        }
    }
    const std::vector<std::uint64_t> ids =
        view.hub->transfers->enqueue(top, names, operation.destination, move, operation.conflict, statuses,
                                     operation.delete_originals_without_trash);

    auto batch = std::make_shared<TransferBatch>();
    if (move) {
        batch->cut_entry =
            view.hub->with_ledger([&](CutPasteLedger& ledger) {
                return ledger.claim_view_entry(view.view_id, operation.items);
            });
    }
    batch->nested = case_only_nested_items(fs, operation.items, folders);
    batch->items = std::move(operation.items);
    batch->folders = std::move(folders);
    batch->kind = operation.kind;
    batch->origin = cx.weak_entity();
    batch->language = view.language();
    batch->tags = view.services.tags;
    batch->remaining = ids.size();
    batch->checked_destination = std::move(checked_destination);
    if (ids.empty() && batch->cut_entry) {
        view.hub->with_ledger([&](CutPasteLedger& ledger) { ledger.remove_claimed_entry(*batch->cut_entry); });
    }
    {
        std::lock_guard lock(view.hub->batch_mutex);
        for (const std::uint64_t id : ids)
            view.hub->batches.insert_or_assign(id, batch);
    }
    view.hub->ensure_worker(cx.app());
    view.hub->notify_views(cx.app());
}

} // namespace vorna::ui
