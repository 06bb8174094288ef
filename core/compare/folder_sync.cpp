#include "core/compare/folder_sync.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"
#include "core/compare/folder_stack.h"
#include "core/fs/c_path.h"
#include "core/fs/kept_attributes.h"
#include "core/fs/work_folder.h"
#include "core/naming/numbered_name.h"
#include "core/transfer/durable_write.h"
#include "core/transfer/recovery_guard.h"

namespace vorna::core {

namespace {

std::unexpected<SyncError> fail_mapped(FsError error) { return std::unexpected(sync_error_from_io(std::move(error))); }
std::unexpected<SyncError> fail_reading(FsError error) {
    return std::unexpected(SyncError::read_failed(std::move(error)));
}
std::unexpected<SyncError> fail_changed() { return sync_fail(SyncError::Kind::Changed); }

SyncResult<void> staged_attributes_match(const CoreOs& os, int source, int staged) {
    auto same = os.same_mode_and_xattrs(source, staged);
    if (!same) return fail_reading(std::move(same.error()));
    if (!*same) return fail_changed();
    return {};
}

// The names of the direct children of `key` in a tree map, in byte order.
std::vector<std::string> child_names_in(const TreeMap& map, const std::string& key) {
    std::vector<std::string> names;
    const std::string prefix = key.empty() ? std::string() : key + "/";
    std::string path;
    for (std::size_t at = map.lower_bound(prefix); at < map.size(); ++at) {
        map.path_into(at, path);
        if (!path.starts_with(prefix)) break;
        const std::string_view rest = std::string_view(path).substr(prefix.size());
        if (!rest.empty() && rest.find('/') == std::string_view::npos) names.emplace_back(rest);
    }
    return names;
}

// Copies a tree depth-first with bounded open folders on both sides.
class StageWalk {
public:
    StageWalk(const DirHandle& source, const DirHandle& staged_root, const WorkFolder& work, const TreeMap& subtree)
        : sources_(source, open_folder_limit), staged_(staged_root, open_folder_limit), work_(&work),
          subtree_(&subtree), os_(&source.os()) {}

    SyncResult<void> run(const std::string& name, const std::string& staged) {
        if (auto first = stage_item(name, staged, staged, ""); !first) return first;
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            if (frame.next < frame.names.size()) {
                const std::string child = frame.names[frame.next++];
                const std::string staged_rel = frame.staged + "/" + child;
                const std::string key = child_key(frame.key, child);
                if (auto staged_child = stage_item(child, child, staged_rel, key); !staged_child) return staged_child;
                continue;
            }
            if (auto done = finish_folder(); !done) return done;
        }
        return {};
    }

private:
    struct Frame {
        std::string key;
        std::string staged;
        std::vector<std::string> names;
        std::size_t next = 0;
    };

    SyncResult<void> stage_item(const std::string& name, const std::string& staged_leaf, const std::string& staged_rel,
                                const std::string& key) {
        const auto found = subtree_->find(key);
        if (!found || subtree_->kind(*found) == ItemKind::Link || subtree_->kind(*found) == ItemKind::Other)
            return fail_changed();
        const SyncEntry entry = subtree_->entry(*found);
        auto source_dir = sources_.top();
        if (!source_dir) return std::unexpected(source_dir.error());
        if (entry.kind == ItemKind::File) {
            auto file = (*source_dir)->open_child_file(name);
            if (!file) return fail_mapped(std::move(file.error()));
            if (file->identity != entry.identity) return fail_changed();
            {
                auto out = work_->create_file(staged_rel);
                if (!out) return fail_reading(std::move(out.error()));
                auto source = os_->copy_data(file->fd.get(), out->get());
                if (!source) return fail_reading(std::move(source.error()));
                // The staged file's folder is the one the walk is in.
                auto staged_parent = staged_.top();
                if (!staged_parent) return std::unexpected(staged_parent.error());
                auto closed =
                    close_keeping_times(std::move(*out), (*staged_parent)->fd(), staged_leaf.c_str(), *source);
                if (!closed) return fail_reading(std::move(closed.error()));
            }
            auto back = work_->open_file(staged_rel);
            if (!back) return fail_reading(std::move(back.error()));
            auto digest = content_digest(back->get(), entry.size);
            if (!digest) return std::unexpected(digest.error());
            if (*digest != entry.digest) return fail_changed();
            return staged_attributes_match(*os_, file->fd.get(), back->get());
        }
        auto folder = (*source_dir)->open_child_dir(name);
        if (!folder) return fail_mapped(std::move(folder.error()));
        if (folder->identity() != entry.identity) return fail_changed();
        if (auto made = work_->create_dir(staged_rel); !made) return fail_reading(std::move(made.error()));
        auto raw = os_->list_fd(folder->fd());
        if (!raw) return fail_reading(std::move(raw.error()));
        std::vector<std::string> names;
        for (std::string& child : *raw) {
            if (is_work_folder_name(child)) continue;
            if (!base::is_valid_utf8(child)) return fail_changed();
            names.push_back(std::move(child));
        }
        std::ranges::sort(names);
        if (names != child_names_in(*subtree_, key)) return fail_changed();
        auto staged_parent = staged_.top();
        if (!staged_parent) return std::unexpected(staged_parent.error());
        auto staged_dir = (*staged_parent)->open_child_dir(staged_leaf);
        if (!staged_dir) return fail_reading(std::move(staged_dir.error()));
        sources_.push(name, std::move(*folder));
        staged_.push(staged_leaf, std::move(*staged_dir));
        frames_.push_back(Frame{key, staged_rel, std::move(names)});
        return {};
    }

    // After its children: the folder's attributes, checked on the copy.
    SyncResult<void> finish_folder() {
        auto source = sources_.top();
        if (!source) return std::unexpected(source.error());
        auto staged = staged_.top();
        if (!staged) return std::unexpected(staged.error());
        if (auto copied = os_->copy_attributes((*source)->fd(), (*staged)->fd()); !copied)
            return fail_reading(std::move(copied.error()));
        if (auto same = staged_attributes_match(*os_, (*source)->fd(), (*staged)->fd()); !same) return same;
        frames_.pop_back();
        sources_.pop();
        staged_.pop();
        return {};
    }

    FolderStack sources_;
    FolderStack staged_;
    const WorkFolder* work_;
    const TreeMap* subtree_;
    const CoreOs* os_;
    std::vector<Frame> frames_;
};

std::vector<std::string> split_components(const std::string& path) {
    std::vector<std::string> parts;
    if (path.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The journal record of one staged item; removed when it goes, which is after
// the work folder declared behind it is gone.
class SyncRecord {
public:
    SyncRecord(std::shared_ptr<const TransferJournal> journal) : journal_(std::move(journal)) {}
    SyncRecord(const SyncRecord&) = delete;
    SyncRecord& operator=(const SyncRecord&) = delete;
    ~SyncRecord() {
        if (journal_ && written_) (void)journal_->remove(record_.id);
    }

    FsResult<void> begin(const WorkFolder& work, const std::string& source, const std::string& folder,
                         const std::string& staged_name) {
        if (!journal_) return {};
        record_.version = 1;
        record_.stage_name = work.name();
        record_.id = work.name().substr(work_folder_prefix.size());
        record_.folder = folder;
        record_.stage_id = identity_text(work.work_identity());
        record_.source = source;
        record_.target_name = staged_name;
        written_ = true;
        return journal_->write(record_);
    }
    // The staged copy is complete and checked: the recovery may publish it.
    FsResult<void> payload(const LocalFileSystem& fs) {
        if (!journal_) return {};
        const std::string staged = join_child(join_child(record_.folder, record_.stage_name), record_.target_name);
        auto fingerprint = fs.fingerprint(staged);
        if (!fingerprint) return std::unexpected(fingerprint.error());
        if (auto synced = sync_tree(staged); !synced) return synced;
        record_.payload = std::move(*fingerprint);
        return journal_->write(record_);
    }
    void published() {
        if (journal_) sync_dir(record_.folder);
    }

private:
    std::shared_ptr<const TransferJournal> journal_;
    transfer_recovery::Record record_;
    bool written_ = false;
};

// The first numbered name ("a (2).txt", then 3, ...) not taken in the folder.
SyncResult<std::uint64_t> first_free_number(const DirHandle& folder, const std::string& name) {
    for (std::uint64_t n = 2;; ++n) {
        auto taken = folder.child_metadata(numbered_name(name, n));
        if (!taken) {
            if (is_not_found_error(taken.error())) return n;
            return fail_reading(std::move(taken.error()));
        }
    }
}

struct CopiedItem {
    std::string name;
    CopyRecord record;
};

// The item copied straight to `target_name` in the destination folder, for a
// destination asked for no rename per file (a share's bridge, whose WebDAV
// daemon stalls after a few dozen renames and cannot rename a folder): the
// journal names the item made there before anything is written into it, so
// a kill leaves the whole copy or none. The copy must equal the source, and
// the source still the compared item, before the record vouches for it; a
// copy that fails is removed again. Empty when the name was taken meanwhile.
SyncResult<std::optional<CopiedItem>> copy_item_in_place(const LocalFileSystem& fs, const DirHandle& source,
                                                         const DirHandle& target, const std::string& name,
                                                         const std::string& target_name, const TreeMap& source_subtree,
                                                         const std::shared_ptr<const TransferJournal>& journal) {
    const std::string original = join_child(source.path(), name);
    auto guard = RecoveryGuard::begin(fs, journal, original, target.path(), target_name, false, std::nullopt);
    if (!guard) return fail_reading(std::move(guard.error()));
    const auto failed = [&](std::unexpected<SyncError> error) {
        guard->discard();
        return error;
    };
    if (auto copied = guard->copy_in_place(original, nullptr); !copied) {
        if (copied.error().kind == ErrorKind::AlreadyExists && !guard->record().filled_in_place) {
            guard->discard();
            return std::nullopt;
        }
        return failed(fail_reading(std::move(copied.error())));
    }
    auto same = fs.same_tree(original, guard->target_path());
    if (!same) return failed(fail_reading(std::move(same.error())));
    if (!*same) return failed(fail_changed());
    auto after = read_subtree(source, name);
    if (!after) return failed(std::unexpected(after.error()));
    if (*after != source_subtree) return failed(fail_changed());
    auto manifest = target.tree_manifest(target_name);
    if (!manifest) return failed(fail_reading(std::move(manifest.error())));
    if (auto recorded = guard->record_payload(); !recorded) return failed(fail_reading(std::move(recorded.error())));
    guard->set_published();
    return CopiedItem{base::utf8_lossy(target_name), CopyRecord{guard->target_path(), std::move(*manifest)}};
}

SyncResult<CopiedItem> sync_item(const LocalFileSystem& fs, const DirHandle& left_root, const DirHandle& right_root,
                                 const CompareResult& comparison, const SyncPlanItem& item,
                                 const std::shared_ptr<const TransferJournal>& journal) {
    const DirHandle& source_root = item.to_left ? right_root : left_root;
    const DirHandle& target_root = item.to_left ? left_root : right_root;
    const TreeMap& source_map = item.to_left ? comparison.right_entries : comparison.left_entries;
    const TreeMap& target_map = item.to_left ? comparison.left_entries : comparison.right_entries;

    std::vector<std::string> parents = split_components(item.path);
    if (parents.empty()) return fail_changed();
    const std::string name = std::move(parents.back());
    parents.pop_back();
    auto source = open_compared_parent(source_root, parents, source_map);
    if (!source) return std::unexpected(source.error());
    auto target = open_compared_parent(target_root, parents, target_map);
    if (!target) return std::unexpected(target.error());

    const TreeMap source_subtree = compared_subtree(source_map, item.path);
    auto before = read_subtree(*source, name);
    if (!before) return std::unexpected(before.error());
    if (*before != source_subtree) return fail_changed();
    std::uint64_t number = 0;
    if (!item.as_copy) {
        auto existing = target->child_metadata(name);
        if (existing || !is_not_found_error(existing.error())) return fail_changed();
    } else {
        auto existing = read_subtree(*target, name);
        if (!existing) return std::unexpected(existing.error());
        if (*existing != compared_subtree(target_map, item.path)) return fail_changed();
        auto free = first_free_number(*target, name);
        if (!free) return std::unexpected(free.error());
        number = *free;
    }
    const std::string staged_name = item.as_copy ? numbered_name(name, number) : name;

    if (fs.writes_in_place(target->path())) {
        // As publishing does: never the plain name for a copy, even if it became free meanwhile.
        for (std::uint64_t n = number;; ++n) {
            auto copied = copy_item_in_place(fs, *source, *target, name, item.as_copy ? numbered_name(name, n) : name,
                                             source_subtree, journal);
            if (!copied) return std::unexpected(copied.error());
            if (*copied) return std::move(**copied);
            if (!item.as_copy) return fail_changed();
        }
    }
    SyncRecord record(journal);
    auto work = WorkFolder::create_in(*target);
    if (!work) return fail_reading(std::move(work.error()));
    if (auto begun = record.begin(*work, join_child(source->path(), name), target->path(), staged_name); !begun)
        return fail_reading(std::move(begun.error()));
    {
        auto staged_root = work->dir_handle();
        if (!staged_root) return fail_reading(std::move(staged_root.error()));
        StageWalk walk(*source, *staged_root, *work, source_subtree);
        if (auto staged = walk.run(name, staged_name); !staged) return std::unexpected(staged.error());
    }
    auto after = read_subtree(*source, name);
    if (!after) return std::unexpected(after.error());
    if (*after != source_subtree) return fail_changed();

    auto staged_handle = work->dir_handle();
    if (!staged_handle) return fail_reading(std::move(staged_handle.error()));
    auto manifest = staged_handle->tree_manifest(staged_name);
    if (!manifest) return fail_reading(std::move(manifest.error()));
    if (auto recorded = record.payload(fs); !recorded) return fail_reading(std::move(recorded.error()));

    std::optional<PublishedItem> published;
    if (!item.as_copy) {
        auto moved = work->publish_as(staged_name, name);
        if (!moved) {
            if (moved.error().kind == ErrorKind::AlreadyExists) return fail_changed();
            return fail_reading(std::move(moved.error()));
        }
        published = std::move(*moved);
    } else {
        // Never the plain name, even if it became free meanwhile.
        for (std::uint64_t n = number;; ++n) {
            auto moved = work->publish_as(staged_name, numbered_name(name, n));
            if (moved) {
                published = std::move(*moved);
                break;
            }
            if (moved.error().kind != ErrorKind::AlreadyExists) return fail_reading(std::move(moved.error()));
        }
    }
    record.published();
    CopiedItem copied;
    copied.name = base::utf8_lossy(published->name);
    copied.record = CopyRecord{join_child(target->path(), published->name), std::move(*manifest)};
    return copied;
}

} // namespace

SyncResult<std::vector<SyncPlanItem>> build_sync_plan(const CompareResult& comparison, SyncDirection direction,
                                                      const ConflictChoices& choices) {
    std::vector<SyncPlanItem> plan;
    for (const SyncRow& row : comparison.rows) {
        std::optional<SyncPlanItem> item;
        switch (row.kind) {
        case RowKind::Same: break;
        case RowKind::LeftOnly:
            if (direction != SyncDirection::RightToLeft) item = SyncPlanItem{std::string(row.path), false, false};
            break;
        case RowKind::RightOnly:
            if (direction != SyncDirection::LeftToRight) item = SyncPlanItem{std::string(row.path), true, false};
            break;
        case RowKind::Differs: {
            const auto chosen = choices.find(row.path);
            if (chosen == choices.end() || chosen->second == 0) break;
            if (chosen->second == 2) {
                if (direction == SyncDirection::LeftToRight) return sync_fail(SyncError::Kind::DirectionMismatch);
                item = SyncPlanItem{std::string(row.path), true, true};
            } else {
                if (direction == SyncDirection::RightToLeft) return sync_fail(SyncError::Kind::DirectionMismatch);
                item = SyncPlanItem{std::string(row.path), false, true};
            }
            break;
        }
        }
        if (item && !row.has_links) plan.push_back(std::move(*item));
    }
    return plan;
}

ConflictChoices conflict_choices(const CompareResult& comparison, SyncDirection direction, bool add_as_copies) {
    ConflictChoices choices;
    if (!add_as_copies || direction == SyncDirection::BothWays) return choices;
    const std::uint8_t choice = direction == SyncDirection::LeftToRight ? 1 : 2;
    for (const SyncRow& row : comparison.rows) {
        if (row.kind == RowKind::Differs) choices[std::string(row.path)] = choice;
    }
    return choices;
}

SyncResult<DirHandle> open_compared_root(const LocalFileSystem& fs, const std::string& path, const TreeMap& map) {
    auto root = fs.open_dir(path);
    if (!root) return fail_mapped(std::move(root.error()));
    const auto entry = map.find("");
    if (!entry || map.entry(*entry).identity != root->identity()) return fail_changed();
    return std::move(*root);
}

SyncResult<DirHandle> open_compared_parent(const DirHandle& root, const std::vector<std::string>& components,
                                           const TreeMap& map) {
    std::optional<DirHandle> at;
    std::string key;
    for (const std::string& component : components) {
        key = child_key(key, component);
        const auto entry = map.find(key);
        if (!entry || map.kind(*entry) != ItemKind::Folder) return fail_changed();
        auto child = (at ? *at : root).open_child_dir(component);
        if (!child) return fail_mapped(std::move(child.error()));
        if (child->identity() != map.entry(*entry).identity) return fail_changed();
        at = std::move(*child);
    }
    if (at) return std::move(*at);
    // The root itself: a second handle of the same folder.
    auto again = root.os().open_dir_at(root.fd(), ".");
    if (!again) return fail_mapped(std::move(again.error()));
    auto handle = DirHandle::from_fd(root.os(), std::move(*again), root.path());
    if (!handle) return fail_mapped(std::move(handle.error()));
    return std::move(*handle);
}

TreeMap compared_subtree(const TreeMap& map, const std::string& path) {
    TreeMap::Builder subtree;
    SyncEntryWalk walk = SyncEntryWalk::under(map, path);
    while (auto entry = next_sync_entry_under(walk)) subtree.add_at(entry->first, map.item(entry->second));
    return std::move(subtree).finish();
}

SyncResult<TreeMap> read_subtree(const DirHandle& parent, const std::string& name) {
    TreeMap::Builder map;
    std::vector<std::string> excluded;
    if (auto scanned = scan_entry(parent, name, "", map, excluded); !scanned) return std::unexpected(scanned.error());
    return std::move(map).finish();
}

SyncResult<void> stage_copy(const DirHandle& source, const std::string& name, const WorkFolder& work,
                            const std::string& staged, const TreeMap& subtree) {
    auto staged_root = work.dir_handle();
    if (!staged_root) return fail_reading(std::move(staged_root.error()));
    StageWalk walk(source, *staged_root, work, subtree);
    return walk.run(name, staged);
}

SyncResult<std::vector<std::string>> apply_sync(const LocalFileSystem& fs, const SyncHistory& history,
                                                const CompareResult& comparison, SyncDirection direction,
                                                const ConflictChoices& choices,
                                                std::shared_ptr<const TransferJournal> journal) {
    auto plan = build_sync_plan(comparison, direction, choices);
    if (!plan) return std::unexpected(plan.error());
    auto left = open_compared_root(fs, comparison.left, comparison.left_entries);
    if (!left) return std::unexpected(left.error());
    auto right = open_compared_root(fs, comparison.right, comparison.right_entries);
    if (!right) return std::unexpected(right.error());
    for (const auto& [root, map] : {std::pair{&*left, &comparison.left_entries}, {&*right, &comparison.right_entries}}) {
        auto now = scan_tree(*root);
        if (!now) return std::unexpected(now.error());
        if (now->entries != *map) return fail_changed();
    }

    std::vector<std::string> names;
    std::vector<CopyRecord> records;
    std::optional<SyncError> failure;
    for (const SyncPlanItem& item : *plan) {
        auto copied = sync_item(fs, *left, *right, comparison, item, journal);
        if (!copied) {
            failure = std::move(copied.error());
            break;
        }
        names.push_back(std::move(copied->name));
        records.push_back(std::move(copied->record));
    }
    if (!records.empty() && history) history(std::move(records));
    if (!failure) return names;
    if (names.empty()) return std::unexpected(std::move(*failure));
    return std::unexpected(SyncError::stopped(failure->to_message().render(UiLanguage::Korean), names.size()));
}

} // namespace vorna::core
