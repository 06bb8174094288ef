#include "core/transfers/trash_if_unchanged.h"

#include <type_traits>

#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include "core/fs/work_folder.h"
#include "core/path/path.h"
#include "core/transfer/put_back.h"
#include "core/transfer/source_item.h"
#include "core/transfers/tree_manifest.h"

namespace vorna::core {

namespace {

// Puts the held item back; when it cannot go back it stays kept aside.
template <class Result = TrashIfUnchanged>
Result put_back_or_keep(const LocalFileSystem& fs, const HeldItem& held, std::string_view item,
                        std::type_identity_t<Result> if_back) {
    auto still_held = put_back_held_item(held, item, fs);
    if (!still_held) return if_back;
    return trash_result::KeptAside{still_held->held_path, still_held->work_folder, still_held->prefix,
                                   still_held->error.value_or(FsError::bare(ErrorKind::Other))};
}

// A private work folder of the given name inside the parent; a fresh name
// when none (or no work-folder name) is given.
FsResult<std::string> make_work_folder(const LocalFileSystem& fs, const std::string& parent,
                                       std::string_view name) {
    if (!is_work_folder_name(name)) return fs.create_work_dir(parent);
    return create_named_work_dir(fs.core_os(), parent, name);
}

// The delete of the item at `at` failed: an item still whole stays (put back
// to `item` when set aside), one partly gone is reported as such.
DeleteIfUnchanged after_failed_delete(const LocalFileSystem& fs, const std::optional<HeldItem>& held,
                                      std::string_view item, std::string_view at,
                                      const std::optional<TreeManifest>& expected, FsError error) {
    auto left = list_tree(fs, at);
    const bool whole = left && *left == *expected;
    auto present = item_present(fs, at);
    if (!whole && present && !*present) {
        if (held) (void)fs.remove_dir(held->work_folder);
        return delete_result::NotConfirmed{std::move(error)};
    }
    if (whole) {
        if (!held) return trash_result::NotSetAside{TrashError::plain(std::move(error))};
        return put_back_or_keep<DeleteIfUnchanged>(fs, *held, item,
                                                   trash_result::NotSetAside{TrashError::plain(std::move(error))});
    }
    if (!held) return delete_result::PartlyDeleted{std::move(error), std::nullopt};
    auto still_held = put_back_held_item(*held, item, fs);
    return delete_result::PartlyDeleted{std::move(error),
                                        still_held ? std::optional<std::string>(still_held->held_path) : std::nullopt};
}

} // namespace

DeleteIfUnchanged delete_if_unchanged(const LocalFileSystem& fs, const PlatformTrash& trash, std::string_view item,
                                      const std::optional<TreeManifest>& expected, std::string_view identity,
                                      std::string_view work_name, const std::function<bool()>& copy_intact) {
    if (!expected) return trash_result::NotVerified{};
    const auto in_place = [&]() -> DeleteIfUnchanged {
        auto now = list_tree(fs, item);
        if (!now || *now != *expected || !copy_intact()) return trash_result::NotVerified{};
        auto deleted = trash.delete_for_good(item, identity);
        if (!deleted) return after_failed_delete(fs, std::nullopt, item, item, expected, std::move(deleted.error()));
        return delete_result::Deleted{};
    };
    const auto parent = path_parent(item);
    if (!parent || parent->empty()) return in_place();
    auto work = make_work_folder(fs, std::string(*parent), work_name);
    if (!work) return in_place();
    const HeldItem set_aside{.held_path = join_path(*work, path_file_name(item)), .work_folder = *work,
                             .prefix = std::nullopt, .error = std::nullopt};
    if (auto renamed = fs.rename(item, set_aside.held_path); !renamed) {
        (void)fs.remove_dir(*work);
        return in_place();
    }
    auto actual = list_tree(fs, set_aside.held_path);
    if (!actual || *actual != *expected || !copy_intact())
        return put_back_or_keep<DeleteIfUnchanged>(fs, set_aside, item, trash_result::NotVerified{});

    // Renamed to the work folder's own name, the item tells the recovery
    // that it was being deleted when a run stopped.
    const std::string doomed_name(path_file_name(*work));
    HeldItem held = set_aside;
    if (doomed_name != path_file_name(item)) {
        const std::string doomed = join_path(*work, doomed_name);
        if (auto renamed = fs.rename(set_aside.held_path, doomed); !renamed)
            return put_back_or_keep<DeleteIfUnchanged>(fs, set_aside, item,
                                                       trash_result::NotSetAside{TrashError::plain(renamed.error())});
        held.held_path = doomed;
    }
    auto deleted = trash.delete_for_good(held.held_path, identity);
    if (!deleted) return after_failed_delete(fs, held, item, held.held_path, expected, std::move(deleted.error()));
    (void)fs.remove_dir(*work);
    return delete_result::Deleted{};
}

TrashIfUnchanged trash_if_unchanged(const LocalFileSystem& fs, const PlatformTrash& trash, std::string_view item,
                                    const std::optional<TreeManifest>& expected, std::string_view work_name) {
    if (!expected) return trash_result::NotVerified{};
    const auto parent = path_parent(item);
    if (!parent || parent->empty()) {
        return trash_result::NotSetAside{
            TrashError::plain(text_error(ErrorKind::Other, text::parent_folder_unknown))};
    }
    auto work = make_work_folder(fs, std::string(*parent), work_name);
    if (!work) return trash_result::NotSetAside{TrashError::plain(work.error())};
    std::optional<std::string> prefix;
    if (auto fingerprint = fs.fingerprint(*work)) prefix = fingerprint_prefix(*fingerprint);

    const HeldItem held{.held_path = join_path(*work, path_file_name(item)), .work_folder = *work, .prefix = prefix,
                        .error = std::nullopt};
    if (auto renamed = fs.rename(item, held.held_path); !renamed) {
        (void)fs.remove_dir(*work);
        return trash_result::NotSetAside{TrashError::plain(renamed.error())};
    }

    auto actual = list_tree(fs, held.held_path);
    if (!actual || *actual != *expected) return put_back_or_keep(fs, held, item, trash_result::NotVerified{});

    auto trashed = trash.trash_from(held.held_path, item);
    if (trashed) {
        (void)fs.remove_dir(*work);
        return trash_result::Done{std::move(*trashed), std::nullopt};
    }
    if (const auto* warned = std::get_if<TrashedWithWarning>(&trashed.error().payload)) {
        (void)fs.remove_dir(*work);
        return trash_result::Done{TrashTicket{std::string(item), warned->location}, warned->warning};
    }
    auto present = item_present(fs, held.held_path);
    if (!present || *present) {
        return put_back_or_keep(fs, held, item, trash_result::NotSetAside{trashed.error()});
    }
    (void)fs.remove_dir(*work);
    return trash_result::GoneNotConfirmed{trashed.error()};
}

} // namespace vorna::core
