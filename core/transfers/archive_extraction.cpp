#include "core/transfers/archive_extraction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "base/utf8.h"
#include "core/archive/apple_double.h"
#include "core/archive/archive_entries.h"
#include "core/archive/archive_listing.h"
#include "core/archive/archive_names.h"
#include "core/archive/archive_source.h"
#include "core/archive/tar_archive.h"
#include "core/fs/beneath_folder.h"
#include "core/naming/numbered_name.h"
#include "core/transfer/recorded_work.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

namespace {

using Kind = ArchiveError::Kind;

constexpr std::uint64_t extract_budget_bytes = 4294967296;     // 4 GiB
constexpr std::uint64_t max_created_items = 400000;
constexpr std::uint64_t max_created_path_bytes = 67108864;     // 64 MiB
constexpr std::string_view root_folder = "root";
constexpr std::string_view single_file = "data";
constexpr std::size_t max_reported_name_bytes = 1024; // a refused name in the report, cut to this

std::unexpected<ArchiveError> extract_fail(Kind kind) { return std::unexpected(ArchiveError::of(kind)); }
std::unexpected<ArchiveError> extract_io_fail(const FsError& error) {
    return std::unexpected(ArchiveError::from_io(error));
}
// Creating an item whose name the file system refuses as too long (one
// component, or the whole path) is InvalidName: that member is left out.
std::unexpected<ArchiveError> create_fail(const FsError& error) {
    if (error.code == ENAMETOOLONG) return extract_fail(Kind::InvalidName);
    return extract_io_fail(error);
}
bool extract_cancelled(const CancelFlag& cancel) { return cancel && cancel->load(); }

bool is_mac_metadata_path(std::string_view path) { return path == "__MACOSX" || path.starts_with("__MACOSX/"); }

std::string join_inside(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (name.empty()) return joined;
    if (!joined.empty()) joined += '/';
    joined += name;
    return joined;
}

// The progress total and input counter of a tar-family archive: its file size
// (at least 1), with the bytes read from it counted as they go.
std::expected<void, ArchiveError> count_tar_input(std::string_view archive, ExtractBudget& budget) {
    auto fd = open_archive_file(archive);
    if (!fd) return extract_io_fail(fd.error());
    struct stat st{};
    if (::fstat(fd->get(), &st) != 0) return extract_io_fail(FsError::last_os());
    budget.progress_total = std::max<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), 1);
    budget.input_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    return {};
}

// The run's work folder in the destination, recorded in the journal where
// there is one; `staged` is what the run makes directly inside it.
std::expected<RecordedWork, ArchiveError> work_folder_in(const CoreOs& os, std::string_view archive,
                                                        std::string_view destination, const ExtractOptions& options,
                                                        std::string_view staged) {
    auto target = os.open_path_checked(std::string(destination));
    if (!target) return extract_io_fail(target.error());
    auto work = RecordedWork::begin(os, options.journal, std::move(*target), std::string(destination), archive, staged);
    if (!work) return extract_io_fail(work.error());
    return std::move(*work);
}

std::expected<std::string, ArchiveError> placed_path(const FsResult<PublishedItem>& published) {
    if (!published) return extract_io_fail(published.error());
    if (!published->path) return extract_io_fail(*published->unconfirmed_location);
    return *published->path;
}

// The longest file name the work folder's file system takes (255 bytes on
// the usual ones).
std::size_t folder_name_limit(const WorkFolder& work) {
    const long limit = ::fpathconf(work.work_fd(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

struct Companion {
    std::string member_path; // the member's safe path
    std::string place;       // the file made for it, inside the work folder
};

// The per-member decisions of a whole-archive extraction and its counters.
class MemberExtraction {
public:
    MemberExtraction(const WorkFolder& work, ExtractBudget& budget, const ExtractOptions& options)
        : work_(work), budget_(budget), options_(options) {}

    MemberAction visit(const MemberInfo& member) {
        const auto safe = sanitize_entry_path(member.path);
        if (!safe) {
            ++unsafe_skipped_;
            return SkipMember{};
        }
        if (is_mac_metadata_path(*safe)) return SkipMember{};
        if (member.is_dir) {
            if (!fits_the_file_system(*safe)) return leave_out_or_fail(ArchiveError::of(Kind::InvalidName), *safe);
            if (auto made = make_folders(*safe); !made) return leave_out_or_fail(made.error(), *safe);
            return SkipMember{};
        }
        if (!member.is_file) {
            ++unsafe_skipped_;
            return SkipMember{};
        }
        if (member.encrypted && !options_.password) return ArchiveError::of(Kind::PasswordRequired);
        if (!fits_the_file_system(*safe)) return leave_out_or_fail(ArchiveError::of(Kind::InvalidName), *safe);

        const std::size_t slash = safe->rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : safe->substr(0, slash);
        const std::string file_name = slash == std::string::npos ? *safe : safe->substr(slash + 1);
        if (!parent.empty())
            if (auto made = make_folders(parent); !made) return leave_out_or_fail(made.error(), *safe);
        if (auto charged = charge(1, 0); !charged) return charged.error();
        auto assigned = assign_extract_names(work_, handed_out_, join_inside(root_folder, parent), file_name);
        if (!assigned) return leave_out_or_fail(assigned.error(), *safe);
        if (file_name.starts_with("._") && file_name.size() > 2) {
            if (auto charged = charge(0, safe->size()); !charged) return charged.error();
            companions_.push_back({*safe, assigned->path});
        }
        budget_.current_name = *safe;
        return std::make_unique<LimitedWriter>(budget_, std::move(assigned->file),
                                               options_.keep_times ? member.modified : std::nullopt);
    }

    std::uint64_t unsafe_skipped() const { return unsafe_skipped_; }
    std::uint64_t too_long_skipped() const { return too_long_skipped_; }
    std::vector<std::string> take_too_long_names() { return std::move(too_long_names_); }
    const std::vector<Companion>& companions() const { return companions_; }

private:
    // A name too long for the file system leaves that member out, named in
    // the result, and the extraction goes on; every other failure ends it.
    MemberAction leave_out_or_fail(ArchiveError error, const std::string& path) {
        if (error.kind != Kind::InvalidName) return error;
        ++too_long_skipped_;
        if (too_long_names_.size() < max_named_too_long) {
            // Named in a message: a name that is not UTF-8 is shown repaired.
            const std::string shown = base::utf8_lossy(path);
            std::string& name = too_long_names_.emplace_back(base::cut_at_byte_limit(shown, max_reported_name_bytes));
            if (name.size() < shown.size()) name += "…";
        }
        return SkipMember{};
    }

    // Whether a member's path can be made at all, checked before anything is
    // made for it (the file system would refuse it part-way, after some of its
    // folders): no component over the name limit of the work folder's file
    // system, and the path inside the work folder under the system's limit.
    bool fits_the_file_system(std::string_view path) const {
        if (root_folder.size() + 1 + path.size() >= PATH_MAX) return false;
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t slash = std::min(path.find('/', start), path.size());
            if (slash - start > name_max_) return false;
            start = slash + 1;
        }
        return true;
    }

    std::expected<void, ArchiveError> make_folders(const std::string& path) {
        auto made = work_.create_dirs(join_inside(root_folder, path));
        // A file extracted before holds the folder's place: the archive's
        // paths overlap, as the listing of the same archive says.
        if (!made && made.error().kind == ErrorKind::AlreadyExists) return extract_fail(Kind::OverlappingPaths);
        if (!made) return create_fail(made.error());
        return charge(*made, *made * path.size());
    }

    std::expected<void, ArchiveError> charge(std::uint64_t items, std::uint64_t path_bytes) {
        items_ += items;
        path_bytes_ += path_bytes;
        if (items_ > max_created_items || path_bytes_ > max_created_path_bytes) return extract_fail(Kind::TooManyItems);
        return {};
    }

    const WorkFolder& work_;
    ExtractBudget& budget_;
    const ExtractOptions& options_;
    std::set<std::string> handed_out_;
    std::vector<Companion> companions_;
    std::uint64_t unsafe_skipped_ = 0;
    std::uint64_t too_long_skipped_ = 0;
    std::vector<std::string> too_long_names_;
    std::size_t name_max_ = folder_name_limit(work_);
    std::uint64_t items_ = 0;
    std::uint64_t path_bytes_ = 0;
};

// Deletes each recorded companion that is a well-formed AppleDouble file
// describing an item this extraction wrote; every other one stays a file.
std::expected<void, ArchiveError> drop_apple_double_companions(const WorkFolder& work,
                                                               const std::vector<Companion>& companions,
                                                               const CancelFlag& cancel) {
    for (const Companion& companion : companions) {
        if (extract_cancelled(cancel)) return extract_fail(Kind::Cancelled);
        const auto target = apple_double_target(companion.member_path);
        if (!target || !work.contains(join_inside(root_folder, *target))) continue;
        auto fd = work.open_file(companion.place);
        if (!fd) return extract_io_fail(fd.error());
        auto well_formed = is_well_formed_apple_double_file(fd->get());
        if (!well_formed) return extract_io_fail(well_formed.error());
        if (!*well_formed) continue;
        auto folder = open_parent_beneath(work.os(), work.work_fd(), companion.place);
        if (!folder) return extract_io_fail(folder.error());
        if (auto removed = work.os().unlink_at(folder->fd(), folder->leaf.c_str(), false); !removed)
            return extract_io_fail(removed.error());
    }
    return {};
}

// The run makes only folders and plain files in its private folder; a link
// or anything else found there was put in by someone else while it worked
// (to lead the published result elsewhere) and is taken out unpublished.
std::expected<void, ArchiveError> drop_foreign_items(const CoreOs& os, int folder) {
    auto names = os.list_fd(folder);
    if (!names) return extract_io_fail(names.error());
    for (const std::string& name : *names) {
        auto kind = os.kind_at(folder, name.c_str());
        if (!kind) return extract_io_fail(kind.error());
        if (kind->first == FsItemKind::File) continue;
        if (kind->first == FsItemKind::Folder) {
            auto inner = os.open_at(folder, name.c_str(), OpenKind::Folder);
            if (!inner) return extract_io_fail(inner.error());
            if (auto dropped = drop_foreign_items(os, inner->get()); !dropped) return dropped;
            continue;
        }
        if (auto removed = os.unlink_at(folder, name.c_str(), false); !removed) return extract_io_fail(removed.error());
    }
    return {};
}

// Moves the finished "root", or its single item, into the destination.
std::expected<std::string, ArchiveError> place_result(const WorkFolder& work, bool one_top_level,
                                                      const std::string& folder_name) {
    auto root = work.os().open_at(work.work_fd(), std::string(root_folder).c_str(), OpenKind::Folder);
    if (!root) return extract_io_fail(root.error());
    if (auto dropped = drop_foreign_items(work.os(), root->get()); !dropped) return std::unexpected(dropped.error());
    if (one_top_level) {
        auto names = work.os().list_fd(root->get());
        if (!names) return extract_io_fail(names.error());
        if (names->size() == 1 && base::is_valid_utf8(names->front()))
            return placed_path(work.publish_unique(join_inside(root_folder, names->front()), names->front()));
    }
    return placed_path(work.publish_unique(root_folder, folder_name));
}

} // namespace

std::expected<AssignedFile, ArchiveError> assign_extract_names(const WorkFolder& work, std::set<std::string>& handed_out,
                                                               std::string_view folder, std::string_view wanted) {
    // Names are unique within their folder only: handed-out names are
    // remembered by their path, so p1/Makefile and p2/Makefile keep their names.
    const auto taken = [&](const std::string& name) {
        const std::string path = join_inside(folder, name);
        return handed_out.contains(path) || work.contains(path);
    };
    for (;;) {
        std::string candidate(wanted);
        for (std::uint64_t n = 2; taken(candidate); ++n) candidate = numbered_name(wanted, n);
        const std::string path = join_inside(folder, candidate);
        if (!handed_out.insert(path).second) return extract_fail(Kind::OverlappingPaths);
        auto file = work.create_file(path);
        if (file) return AssignedFile{.file = std::move(*file), .path = path};
        // Made by someone else since it was checked: it now counts as taken.
        if (file.error().kind != ErrorKind::AlreadyExists) return create_fail(file.error());
    }
}

std::expected<ExtractResult, ArchiveError> extract_archive(const CoreOs& os, std::string_view archive,
                                                           std::string_view destination, bool one_top_level,
                                                           const ExtractOptions& options, const CancelFlag& cancel,
                                                           const ProgressSink& progress) {
    const ArchiveFormat format = archive_format_of(archive);
    if (format == ArchiveFormat::None) return extract_fail(Kind::UnsupportedFormat);

    ExtractBudget budget;
    budget.cancel = cancel ? cancel : budget.cancel;
    budget.output_budget = extract_budget_bytes;
    budget.skip_budget = extract_budget_bytes;
    budget.progress_sink = progress;
    if (is_tar_format(format)) {
        if (auto counted = count_tar_input(archive, budget); !counted) return std::unexpected(counted.error());
    } else {
        // Everything else is listed first: the declared sizes must fit the budget.
        auto listing = list_archive(archive, options.password, budget.cancel, ListingPurpose::Extract);
        if (!listing) return std::unexpected(listing.error());
        std::uint64_t total = 0;
        for (const ArchiveEntry& entry : listing->entries) {
            if (!entry.is_file || entry.hidden) continue;
            if (entry.size > extract_budget_bytes - total) return extract_fail(Kind::SizeLimit);
            total += entry.size;
        }
        budget.progress_total = total;
    }

    std::string folder_name = archive_stem(archive);
    if (!is_safe_item_name(folder_name)) folder_name = std::string(fallback_extract_folder_name);

    auto run = work_folder_in(os, archive, destination, options, root_folder);
    if (!run) return std::unexpected(run.error());
    const WorkFolder& work = run->work();
    if (auto made = work.create_dir(root_folder); !made) return extract_io_fail(made.error());

    budget.report();
    MemberExtraction members(work, budget, options);
    auto walked = read_archive_entries(archive, format, options.password, budget,
                                       [&](std::uint64_t, const MemberInfo& member) { return members.visit(member); });
    if (!walked) return std::unexpected(walked.error());
    if (auto dropped = drop_apple_double_companions(work, members.companions(), budget.cancel); !dropped)
        return std::unexpected(dropped.error());
    if (extract_cancelled(budget.cancel)) return extract_fail(Kind::Cancelled);

    auto placed = place_result(work, one_top_level, folder_name);
    if (!placed) return std::unexpected(placed.error());
    return ExtractResult{.path = std::move(*placed),
                         .unsafe_skipped = members.unsafe_skipped(),
                         .too_long_skipped = members.too_long_skipped(),
                         .too_long_names = members.take_too_long_names()};
}

std::expected<std::string, ArchiveError> extract_archive_entry(const CoreOs& os, std::string_view archive,
                                                               std::string_view entry, std::string_view destination,
                                                               const ExtractOptions& options, const CancelFlag& cancel,
                                                               const ProgressSink& progress) {
    const ArchiveFormat format = archive_format_of(archive);
    if (format == ArchiveFormat::None) return extract_fail(Kind::UnsupportedFormat);
    const auto wanted = sanitize_entry_path(entry);
    if (!wanted || is_mac_metadata_path(*wanted)) return extract_fail(Kind::NotFound);
    const std::size_t slash = wanted->rfind('/');
    const std::string file_name = slash == std::string::npos ? *wanted : wanted->substr(slash + 1);

    ExtractBudget budget;
    budget.cancel = cancel ? cancel : budget.cancel;
    budget.output_budget = 0;
    budget.skip_budget = extract_budget_bytes;
    budget.progress_sink = progress;
    budget.wanted_path = *wanted;
    if (is_tar_format(format))
        if (auto counted = count_tar_input(archive, budget); !counted) return std::unexpected(counted.error());

    auto run = work_folder_in(os, archive, destination, options, single_file);
    if (!run) return std::unexpected(run.error());
    const WorkFolder& work = run->work();

    bool found = false;
    bool seen_not_file = false;
    auto walked = read_archive_entries(
        archive, format, options.password, budget, [&](std::uint64_t, const MemberInfo& member) -> MemberAction {
            if (sanitize_entry_path(member.path) != *wanted) return SkipMember{};
            if (member.is_dir || !member.is_file) {
                seen_not_file = true;
                return SkipMember{};
            }
            if (member.encrypted && !options.password) return ArchiveError::of(Kind::PasswordRequired);
            if (member.size > extract_budget_bytes) return ArchiveError::of(Kind::SizeLimit);
            budget.output_budget = member.size;
            if (!budget.input_counter) budget.progress_total = member.size;
            auto file = work.create_file(single_file);
            if (!file) return ArchiveError::from_io(file.error());
            budget.current_name = *wanted;
            found = true;
            budget.stop = true;
            return std::make_unique<LimitedWriter>(budget, std::move(*file),
                                                   options.keep_times ? member.modified : std::nullopt);
        });
    if (!walked) return std::unexpected(walked.error());
    if (!found) return extract_fail(seen_not_file ? Kind::NotAFile : Kind::NotFound);
    if (extract_cancelled(budget.cancel)) return extract_fail(Kind::Cancelled);
    return placed_path(work.publish_unique(single_file, file_name));
}

} // namespace vorna::core
