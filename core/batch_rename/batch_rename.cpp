#include "core/batch_rename/batch_rename.h"

#include <algorithm>
#include <unordered_map>

#include "core/naming/portable_name.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

std::vector<std::string> current_names(const std::vector<std::string>& items) {
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const std::string& item : items) names.emplace_back(path_file_name(item));
    return names;
}

// Takes the done steps back, last first; returns what stays in effect (in
// run order) and the targets of those steps, in the order they were tried.
std::pair<std::vector<RenameStep>, std::vector<std::string>> roll_back(const LocalFileSystem& fs,
                                                                       const std::vector<RenameStep>& done) {
    std::vector<RenameStep> in_effect;
    std::vector<std::string> not_restored;
    for (auto step = done.rbegin(); step != done.rend(); ++step) {
        const RenameStep back = reverse_step(*step);
        if (!check_rename_step(fs, back) && fs.rename(back.source, back.target)) continue;
        not_restored.push_back(step->target);
        in_effect.push_back(*step);
    }
    std::reverse(in_effect.begin(), in_effect.end());
    return {std::move(in_effect), std::move(not_restored)};
}

} // namespace

std::string folder_key(std::string_view path) {
    while (!path.empty() && is_any_separator(path.back())) path.remove_suffix(1);
    path.remove_suffix(path_last_component(path).size());
    return path_key(path);
}

std::string rename_sibling_path(std::string_view item, std::string_view new_name) {
    if (auto parent = path_parent(item)) return join_path(*parent, new_name);
    return std::string(new_name);
}

bool target_taken(const LocalFileSystem& fs, std::string_view item, std::string_view target,
                  const std::optional<std::string>& expected_fingerprint) {
    auto there = fs.fingerprint(target);
    if (!there) return false;
    if (path_key(item) != path_key(target)) return true;
    // The same item spelled differently: free only while it is still the item.
    if (expected_fingerprint) return *there != *expected_fingerprint;
    auto own = fs.fingerprint(item);
    return !own || *there != *own;
}

// Whether the item at the path is still the one the step was planned for:
// a look-alike (same kind, times and size) elsewhere is not.
static bool same_item(const LocalFileSystem& fs, std::string_view path, const RenameStep& step) {
    auto print = fs.fingerprint(path);
    if (!print || *print != step.fingerprint) return false;
    auto identity = fs.identity(path);
    return identity && *identity == step.identity;
}

std::optional<RenameOutcome> check_rename_step(const LocalFileSystem& fs, const RenameStep& step) {
    if (!same_item(fs, step.source, step)) return RenameOutcome::changed(step.source);
    if (target_taken(fs, step.source, step.target, step.fingerprint)) return RenameOutcome::in_use(step.target);
    return std::nullopt;
}

RenameStep reverse_step(const RenameStep& step) {
    return RenameStep{
        .source = step.target, .target = step.source, .fingerprint = step.fingerprint, .identity = step.identity};
}

std::vector<RenameStatus> plan_batch_rename(const LocalFileSystem& fs, const std::vector<std::string>& items,
                                            const std::vector<std::string>& new_names) {
    if (items.size() != new_names.size())
        return std::vector<RenameStatus>(std::max<std::size_t>(items.size(), 1), RenameStatus::Unusable);

    std::vector<std::string> targets;
    std::unordered_map<std::string, std::size_t> key_counts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        targets.push_back(rename_sibling_path(items[i], new_names[i]));
        ++key_counts[path_key(targets.back())];
    }
    std::vector<RenameStatus> statuses;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& name = new_names[i];
        if (portable_name_issue(name)) statuses.push_back(RenameStatus::Unusable);
        else if (name == path_file_name(items[i])) statuses.push_back(RenameStatus::Usable);
        else if (key_counts[path_key(targets[i])] > 1) statuses.push_back(RenameStatus::InUse);
        else if (target_taken(fs, items[i], targets[i], std::nullopt)) statuses.push_back(RenameStatus::InUse);
        else statuses.push_back(RenameStatus::Usable);
    }
    return statuses;
}

std::vector<RenamePreviewRow> preview_batch_rename(const LocalFileSystem& fs, const std::vector<std::string>& items,
                                                   const std::vector<RenameOp>& ops) {
    const std::vector<std::string> names = current_names(items);
    const std::vector<std::string> new_names = apply_rename_ops(names, ops);
    const std::vector<RenameStatus> statuses = plan_batch_rename(fs, items, new_names);
    std::vector<RenamePreviewRow> rows;
    for (std::size_t i = 0; i < items.size() && i < new_names.size() && i < statuses.size(); ++i)
        rows.push_back({.path = items[i], .new_name = new_names[i], .changed = new_names[i] != names[i],
                        .status = statuses[i]});
    return rows;
}

std::expected<std::vector<RenameStep>, RenameOutcome> plan_rename_steps(const LocalFileSystem& fs,
                                                                        const std::vector<std::string>& items,
                                                                        const std::vector<std::string>& new_names) {
    std::vector<RenameStatus> statuses = plan_batch_rename(fs, items, new_names);
    if (std::any_of(statuses.begin(), statuses.end(), [](RenameStatus s) { return s != RenameStatus::Usable; }))
        return std::unexpected(RenameOutcome::invalid(std::move(statuses)));

    std::vector<RenameStep> steps;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (new_names[i] == path_file_name(items[i])) continue;
        auto fingerprint = fs.fingerprint(items[i]);
        if (!fingerprint) return std::unexpected(RenameOutcome::failed(fingerprint.error()));
        auto identity = fs.identity(items[i]);
        if (!identity) return std::unexpected(RenameOutcome::failed(identity.error()));
        steps.push_back({.source = items[i],
                         .target = rename_sibling_path(items[i], new_names[i]),
                         .fingerprint = std::move(*fingerprint),
                         .identity = std::move(*identity)});
    }
    // Renaming a folder first would carry an item of the batch inside it away.
    for (const RenameStep& outer : steps) {
        const std::string prefix = path_key(outer.source) + "\\";
        for (const RenameStep& inner : steps) {
            if (&inner != &outer && path_key(inner.source).starts_with(prefix))
                return std::unexpected(RenameOutcome::nested_items());
        }
    }
    return steps;
}

RenameRun run_checked_rename_steps(const LocalFileSystem& fs, const std::vector<RenameStep>& steps) {
    std::vector<RenameStatus> statuses;
    bool all_admissible = true;
    for (const RenameStep& step : steps) {
        // A batch rename never moves an item to another folder.
        const bool admissible =
            !portable_name_issue(path_file_name(step.target)) && folder_key(step.source) == folder_key(step.target);
        statuses.push_back(admissible ? RenameStatus::Usable : RenameStatus::Unusable);
        all_admissible = all_admissible && admissible;
    }
    if (!all_admissible) return {.outcome = RenameOutcome::invalid(std::move(statuses)), .in_effect = {}};
    return run_rename_steps(fs, steps);
}

RenameRun run_rename_steps(const LocalFileSystem& fs, const std::vector<RenameStep>& steps) {
    for (const RenameStep& step : steps) {
        if (auto outcome = check_rename_step(fs, step)) return {.outcome = std::move(outcome), .in_effect = {}};
    }
    std::vector<RenameStep> done;
    std::optional<RenameOutcome> stop;
    for (const RenameStep& step : steps) {
        if ((stop = check_rename_step(fs, step))) break;
        if (auto renamed = fs.rename(step.source, step.target); !renamed) {
            stop = RenameOutcome::failed(renamed.error());
            break;
        }
        done.push_back(step);
        if (!same_item(fs, step.target, step)) {
            stop = RenameOutcome::changed(step.target);
            break;
        }
    }
    if (!stop) return {};

    auto [in_effect, not_restored] = roll_back(fs, done);
    stop->not_restored = std::move(not_restored);
    return {.outcome = std::move(stop), .in_effect = std::move(in_effect)};
}

RenameRun undo_rename_steps(const LocalFileSystem& fs, const std::vector<RenameStep>& done) {
    std::vector<RenameStep> backwards;
    for (auto step = done.rbegin(); step != done.rend(); ++step) backwards.push_back(reverse_step(*step));
    RenameRun run = run_rename_steps(fs, backwards);
    if (run.ok()) return run;
    // A step whose reverse was done and could not be taken back again is
    // undone after all; every other step is still in effect.
    std::vector<RenameStep> in_effect;
    for (const RenameStep& step : done) {
        if (std::find(run.in_effect.begin(), run.in_effect.end(), reverse_step(step)) == run.in_effect.end())
            in_effect.push_back(step);
    }
    return {.outcome = std::move(run.outcome), .in_effect = std::move(in_effect)};
}

} // namespace vorna::core
