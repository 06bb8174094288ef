// Listing a folder only when it can be reached without entering any of a set
// of root folders, whatever links or spellings lead there.
#pragma once

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/fs/core_os.h"

namespace vorna::core {

struct OpenedFolder {
    const CoreOs* os = nullptr;
    base::UniqueFd fd; // a listable folder descriptor

    // The folder's entries without the left-out names (byte for byte).
    FsResult<std::vector<FsEntry>> list_entries_except(const std::vector<std::string>& left_out) const;
    FsResult<std::string> path_text() const;
};

// None when the folder lies in one of the roots. Roots that are missing or not
// folders are ignored, as are relative ones.
FsResult<std::optional<OpenedFolder>> open_folder_outside_roots(const CoreOs& os, std::string_view folder,
                                                                const std::vector<std::string>& roots);

FsResult<std::optional<std::vector<FsEntry>>> list_folder_outside_roots(const CoreOs& os,
                                                                        const std::vector<std::string>& roots,
                                                                        std::string_view folder,
                                                                        const std::vector<std::string>& left_out);

// `list_folder_outside_roots` for many folders against one set of roots, as a
// walk lists them: the roots are resolved once, and a folder whose parent was
// listed here before is opened at the parent's real location by one lookup
// instead of from "/". That lookup counts only when it meets no link on the
// way (the kernel refuses every link then), so the folder it opens lies
// exactly there; otherwise the folder is resolved from "/" as a single
// listing would. One thread's.
class OutsideRootsLister {
public:
    OutsideRootsLister(const CoreOs& os, std::vector<std::string> roots);

    // With nothing left out and `names_first`, the entries hold names and
    // kinds only, for a caller that reads the details of the few it keeps.
    // `in_place`, when given, receives the folder's real path when it was
    // opened by that one lookup below its parent (and is emptied otherwise).
    FsResult<std::optional<std::vector<FsEntry>>> list(std::string_view folder,
                                                       const std::vector<std::string>& left_out,
                                                       bool names_first = false, std::string* in_place = nullptr);
    // The same into `entries`, which it refills, names first reusing their
    // records (`read_dir_names_first_into`); false when the folder lies in
    // one of the roots.
    FsResult<bool> list_into(std::string_view folder, const std::vector<std::string>& left_out, bool names_first,
                             std::string* in_place, std::vector<FsEntry>& entries);

private:
    // A folder listed before, as the caller wrote it and where it really is.
    struct ListedFolder {
        std::string text;
        std::string real;
        FileIdentity identity; // of the folder listed, which a child opened below must still have as parent
    };

    const FsResult<std::set<FileIdentity>>& identities();
    std::optional<OpenedFolder> open_below_listed_parent(std::string_view folder,
                                                         const std::set<FileIdentity>& identities,
                                                         std::string& real);
    // Where the system cannot open a path refusing every link on the way,
    // the kernel's path of the opened folder shows whether one was there.
    std::optional<OpenedFolder> open_checking_place(std::string expected, const std::set<FileIdentity>& identities,
                                                    std::string& real);
    bool within_any_root(const std::string& real);
    void remember(std::string_view folder, std::string real, const OpenedFolder& opened);
    // Whether the folder's parent is still the folder listed at its place.
    bool parent_still_listed(int fd, const FileIdentity& listed) const;

    // A root as `path_within` compares it: native, separators collapsed,
    // trailing ones dropped.
    struct RootForm {
        std::string text;
        char separator = '/';
    };
    static RootForm form_of(std::string_view root);
    static bool holds(const RootForm& root, std::string_view collapsed);

    const CoreOs* os_;
    std::vector<std::string> roots_;
    std::vector<RootForm> root_forms_;
    std::optional<FsResult<std::set<FileIdentity>>> identities_;
    // Each root as the kernel resolves it, taken at the first need.
    std::optional<std::vector<std::optional<RootForm>>> resolved_roots_;
    // In listing order; a walk breadth-first lists a folder's children after
    // every folder listed before it, so those are dropped once one is met.
    std::deque<ListedFolder> listed_;
    bool opens_through_no_link_ = true;
};

FsEntry fs_entry_of(const ChildEntry& child);

} // namespace vorna::core
