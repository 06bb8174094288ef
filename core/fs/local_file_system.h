// The core's only door to the disk for its file operations: 21 path-based
// operations in a fixed order. An implementation for tests or another
// platform keeps the same operations and order.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/copy_tree.h"
#include "core/fs/core_os.h"
#include "core/fs/dir_handle.h"
#include "core/fs/file_op_state.h"
#include "core/fs/read_dir.h"

namespace vorna::core {

class LocalFileSystem {
public:
    virtual ~LocalFileSystem() = default;

    /* 0*/ virtual const CoreOs& core_os() const = 0;
    // Kind of the item itself: a link to a folder is a link.
    /* 1*/ virtual FsResult<FsItemKind> item_kind(std::string_view path) const = 0;
    // A dangling link exists; every error counts as false.
    /* 2*/ virtual bool exists(std::string_view path) const = 0;
    // Kind, created, modified and size joined by ':'.
    /* 3*/ virtual FsResult<std::string> fingerprint(std::string_view path) const = 0;
    // Never replaces an existing target; a change of letter case is allowed.
    /* 4*/ virtual FsResult<void> rename(std::string_view from, std::string_view to) const = 0;
    // A steer may pause or stop it between two steps (core/fs/copy_steer.h).
    /* 5*/ virtual FsResult<void> copy_tree(std::string_view from, std::string_view to, CopyFlush flush,
                                           const CopySteer* steer = nullptr) const = 0;
    /* 6*/ virtual FsResult<std::vector<FsEntry>> read_dir(std::string_view folder) const = 0;
    // None when the folder cannot be reached outside the roots.
    /* 7*/ virtual FsResult<std::optional<std::vector<FsEntry>>>
    read_dir_outside_roots(const std::vector<std::string>& roots, std::string_view folder) const = 0;
    /* 8*/ virtual FsResult<std::optional<std::vector<FsEntry>>>
    read_dir_filtered(const std::vector<std::string>& roots, std::string_view folder,
                      const std::vector<std::string>& left_out) const = 0;
    /* 9*/ virtual FsResult<std::string> canonicalize(std::string_view path) const = 0;
    // Whether a folder should be kept out of a walk, answered within the time
    // limit; the local file system never keeps one out and never waits.
    /*10*/ virtual bool timed_probe(std::string_view path, std::chrono::nanoseconds limit) const = 0;
    // Empty when the folder cannot be read.
    /*11*/ virtual std::set<std::string> read_dir_names(std::string_view folder) const = 0;
    /*12*/ virtual FileOpState file_op_state() const = 0;
    // Whether b is an exact copy of a (contents, user attributes, folder modes).
    /*13*/ virtual FsResult<bool> same_tree(std::string_view a, std::string_view b) const = 0;
    // The item's own size, links and folders included.
    /*14*/ virtual FsResult<std::uint64_t> size_of(std::string_view path) const = 0;
    /*15*/ virtual FsResult<std::string> create_work_dir(std::string_view parent) const = 0;
    // Removes an empty folder only.
    /*16*/ virtual FsResult<void> remove_dir(std::string_view path) const = 0;
    /*17*/ virtual FsResult<DirHandle> open_dir(std::string_view path) const = 0;
    // Gives a freshly published item the access rules of its destination.
    /*18*/ virtual FsResult<void> apply_access(std::string_view path) const = 0;
    // Whether the access rules were applied to everything an operation step produced.
    /*19*/ virtual FsResult<bool> apply_access_within(std::string_view item, std::string_view step) const = 0;
    // Device and inode in decimal joined by ':'.
    /*20*/ virtual FsResult<std::string> identity(std::string_view path) const = 0;

    // Beside the fixed operations: each entry of a folder with its
    // fingerprint, as read_dir and then fingerprint of each entry give them
    // (which is what this does unless overridden). A tree listing asks once
    // per folder, so the local file system reads each entry once, by name
    // within the open folder.
    struct FingerprintedEntry {
        std::string name; // invalid UTF-8 replaced by U+FFFD
        std::string path; // the folder joined with the entry's own name
        FsItemKind kind = FsItemKind::Other;
        std::string fingerprint;
    };
    virtual FsResult<std::vector<FingerprintedEntry>> read_dir_fingerprints(std::string_view folder) const;
    // Beside the fixed operations: the entries of read_dir, each with its
    // space on disk when the listing's own status read gives it (which this
    // does not unless overridden).
    virtual FsResult<std::vector<UsageEntry>> read_dir_usage(std::string_view folder) const;
    // Beside the fixed operations: read_dir's entries with their names and
    // kinds only, for a walk that reads the details of the few items it keeps
    // with read_entry_details (which is read_dir itself, details and all,
    // unless overridden).
    virtual FsResult<std::vector<FsEntry>> read_dir_names_first(std::string_view folder) const;
    // The same into `entries`, which it refills (empty on failure); the local
    // file system reuses the records and their names' room, so that a walk
    // listing into one vector allocates little.
    virtual FsResult<void> read_dir_names_first_into(std::string_view folder, std::vector<FsEntry>& entries) const;
    // Beside the fixed operations: a folder read for its listing, as
    // `read_dir_listing` (core/fs/read_dir.h) gives it, from read_dir's
    // records unless overridden; the local file system hands over the names
    // while it reads their metadata on other threads.
    virtual FsResult<void> read_dir_listing(std::string_view folder, const ListingVisit& visit) const;
    // Beside the fixed operations: the size and times of an entry of that
    // listing, read unless it holds them already (nothing is left to read
    // unless overridden); false when the item cannot be read.
    virtual bool read_entry_details(std::string_view path, FsEntry& entry) const;
    // Beside the fixed operations: fingerprint and identity of one item, as
    // the two calls give them (which is what this does unless overridden);
    // the local file system reads the item's status once for both.
    struct FingerprintAndIdentity {
        std::string fingerprint;
        std::optional<std::string> identity; // none when only the second read failed
        // The item's own device (a link's, not its target's), when the one
        // read gives it: a caller choosing between move and copy needs no
        // further read then.
        std::optional<std::uint64_t> device;
        bool is_link = false;
    };
    virtual FsResult<FingerprintAndIdentity> fingerprint_and_identity(std::string_view path) const;
    // The same for many items, in order (one call each unless overridden);
    // the local file system reads the items of one folder by name within it.
    virtual std::vector<FsResult<FingerprintAndIdentity>>
    fingerprints_and_identities(std::span<const std::string> paths) const;
    // Beside the fixed operations: the listings of operations 7 and 8 for
    // many folders against one root list, as those give them one at a time
    // (which is what this does unless overridden). A walk lists folder after
    // folder against the same roots: the local file system resolves them
    // once and opens each folder below its parent's real location.
    class ListingOutsideRoots {
    public:
        virtual ~ListingOutsideRoots() = default;
        // With names_first the entries may hold names and kinds only, as
        // read_dir_names_first gives them (they hold everything unless
        // overridden). in_place receives the folder's real path when the
        // listing was taken there, opened below its parent's real location
        // with no link on the way (it stays empty unless overridden).
        virtual FsResult<std::optional<std::vector<FsEntry>>> list(std::string_view folder,
                                                                   const std::vector<std::string>& left_out,
                                                                   bool names_first, std::string& in_place) = 0;
        // The same into `entries`, which it refills (the local file system
        // reuses their records); false when the folder cannot be listed.
        virtual FsResult<bool> list_into(std::string_view folder, const std::vector<std::string>& left_out,
                                         bool names_first, std::string& in_place, std::vector<FsEntry>& entries);
    };
    virtual std::unique_ptr<ListingOutsideRoots> list_outside_roots(std::vector<std::string> roots) const;
    // Beside the fixed operations: whether timed_probe may ever keep a folder
    // out (it may unless overridden). A walk over a file system that keeps
    // none out need not ask about each folder.
    virtual bool may_keep_folders_out() const { return true; }
    // Beside the fixed operations: whether a copy into the folder is written
    // where it goes (copy_tree_in_place) rather than built beside it and
    // renamed into place: a WebDAV share of the desktop's bridge
    // (core/fs/desktop_bridge.h), whose daemon gives up a connection for
    // good at each rename, until none is left and the mount stalls.
    virtual bool writes_in_place(std::string_view folder) const;
    // Beside the fixed operations: copy_tree_in_place (core/fs/copy_tree.h).
    virtual FsResult<void> copy_tree_in_place(std::string_view from, std::string_view to, CopyFlush flush,
                                              const CopySteer* steer, const MadeInPlace& made) const;
};

// The local implementation over the platform's CoreOs; owns nothing.
class DiskFileSystem final : public LocalFileSystem {
public:
    explicit DiskFileSystem(const CoreOs& os) : os_(&os) {}

    const CoreOs& core_os() const override { return *os_; }
    FsResult<FsItemKind> item_kind(std::string_view path) const override;
    bool exists(std::string_view path) const override;
    FsResult<std::string> fingerprint(std::string_view path) const override;
    FsResult<void> rename(std::string_view from, std::string_view to) const override;
    FsResult<void> copy_tree(std::string_view from, std::string_view to, CopyFlush flush,
                             const CopySteer* steer = nullptr) const override;
    FsResult<std::vector<FsEntry>> read_dir(std::string_view folder) const override;
    FsResult<std::optional<std::vector<FsEntry>>> read_dir_outside_roots(const std::vector<std::string>& roots,
                                                                         std::string_view folder) const override;
    FsResult<std::optional<std::vector<FsEntry>>> read_dir_filtered(const std::vector<std::string>& roots,
                                                                    std::string_view folder,
                                                                    const std::vector<std::string>& left_out) const override;
    FsResult<std::string> canonicalize(std::string_view path) const override;
    bool timed_probe(std::string_view, std::chrono::nanoseconds) const override { return false; }
    bool may_keep_folders_out() const override { return false; }
    std::set<std::string> read_dir_names(std::string_view folder) const override;
    FileOpState file_op_state() const override { return FileOpTable::instance().read(); }
    FsResult<bool> same_tree(std::string_view a, std::string_view b) const override;
    FsResult<std::uint64_t> size_of(std::string_view path) const override;
    FsResult<std::string> create_work_dir(std::string_view parent) const override;
    FsResult<void> remove_dir(std::string_view path) const override;
    FsResult<DirHandle> open_dir(std::string_view path) const override;
    FsResult<void> apply_access(std::string_view) const override { return {}; }
    FsResult<bool> apply_access_within(std::string_view, std::string_view) const override { return true; }
    FsResult<std::string> identity(std::string_view path) const override;
    FsResult<std::vector<FingerprintedEntry>> read_dir_fingerprints(std::string_view folder) const override;
    FsResult<std::vector<UsageEntry>> read_dir_usage(std::string_view folder) const override;
    FsResult<void> read_dir_listing(std::string_view folder, const ListingVisit& visit) const override;
    FsResult<std::vector<FsEntry>> read_dir_names_first(std::string_view folder) const override;
    FsResult<void> read_dir_names_first_into(std::string_view folder, std::vector<FsEntry>& entries) const override;
    bool read_entry_details(std::string_view path, FsEntry& entry) const override;
    FsResult<FingerprintAndIdentity> fingerprint_and_identity(std::string_view path) const override;
    std::vector<FsResult<FingerprintAndIdentity>>
    fingerprints_and_identities(std::span<const std::string> paths) const override;
    std::unique_ptr<ListingOutsideRoots> list_outside_roots(std::vector<std::string> roots) const override;

private:
    FsResult<EntryMetadata> link_status(std::string_view path) const;

    const CoreOs* os_;
};

} // namespace vorna::core
