// vorna-jobs: one of the program's main jobs per process, done the way the
// program does it, so that it can be timed beside other programs (for
// example with hyperfine) on the same files:
//   vorna-jobs list DIR                    the listing the views show, sorted by name; prints the count
//                                          (VORNA_JOBS_ROWS=1: then every row, and the rows sorted again)
//   vorna-jobs natsort                     names on standard input, one a line, in the listing's order
//   vorna-jobs copy SRC DST [--no-journal] SRC copied into the folder DST through the transfer runner
//   vorna-jobs share-copy SRC DST JOURNAL  SRC copied into the folder DST as a queued row is (the transfer
//                                          hub: its watch on a share, the journal in the folder JOURNAL,
//                                          kept off the share as the user's data folder is)
//   vorna-jobs extract ARCHIVE DST         the whole archive extracted into the folder DST as the
//                                          archive task does it (work folder, safe names, limits, times)
//   vorna-jobs compare LEFT RIGHT          the folder comparison of the compare-and-sync tool, digests and
//                                          all; prints the number of rows and of differing rows, with
//                                          VORNA_JOBS_ROWS=1 every row and entry too
//   vorna-jobs list-archive FILE           every member of an ISO, ar, cpio or xar archive through our
//                                          readers, kept when its name is safe; prints the count
//   vorna-jobs name-search DIR WORD [EXCLUDED...]
//                                          the search field's name search below DIR, the folders or name
//                                          patterns EXCLUDED kept out; prints each hit's path
//   vorna-jobs storage DIR                 the storage view's data for DIR: its entries with the space each
//                                          takes on disk (a subfolder's from a walk below it) and the group
//                                          totals; prints the count of files and the bytes on disk
//   vorna-jobs index-documents TREE DATA   TREE indexed from empty into the content index in the folder DATA,
//                                          texts read as the program reads them; prints the files stored
//                                          (relative paths are the working folder's; the files are stored
//                                          under TREE's real path; a TREE that is not a folder is refused)
//   vorna-jobs content-query DATA DIR TEXT the search field's content search of TEXT below DIR over the
//                                          index in DATA, at most 100 hits; prints the count, and with
//                                          --rows before DATA each hit (path, count, phrase, page, snippet);
//                                          the same job as vorna-content-query (bench/content_query_job.h),
//                                          which starts faster for timing
//   vorna-jobs walk-scope                  paths on standard input, one a line, each walked in the
//                                          scope over the remote mount table; prints where each leads
// the floor a listing is measured against:
//   vorna-jobs floor-list DIR [THREADS]    getdents64, then statx of each entry in blocks of 2,048 on THREADS
//                                          threads (default 1; "listing": as many as the listing uses), nothing
//                                          kept; prints the count (and the threads with VORNA_JOBS_THREADS set)
// and two fixture builders for the timing script:
//   vorna-jobs sample-names COUNT          COUNT distinct realistic file names, one a line
//   vorna-jobs sample-folder DIR COUNT     a new folder DIR with COUNT empty files of those names
//   vorna-jobs sample-search-tree DIR [FILES]  unless DIR/.complete is there, DIR/tree with FILES (default
//                                          500,000) files in folders of 25, every 100th named with "quokka";
//                                          prints DIR/tree
//   vorna-jobs sample-trees DIR COUNT      new folders DIR/left and DIR/right, each with COUNT small files in
//                                          folders of 1,000, equal but for every hundredth file
//   vorna-jobs sample-large-tree DIR       a new folder DIR with eight text-like files of 128 MiB
//   vorna-jobs sample-share-tree DIR       a new folder DIR of the size people copy onto a share: 1,000 small
//                                          files in ten folders of ten folders, each dated on its own, and
//                                          four text-like files of 12 MiB among them (about 50 MB)
//   vorna-jobs sample-documents DIR COUNT [plain]  unless DIR/.complete names this corpus, DIR/tree with
//                                          COUNT documents in folders of 500, as txt, md, html, pdf and docx in
//                                          turn (with "plain" txt, md and html only), of English and Korean prose,
//                                          every 1,000th holding "zanzibar", every third a sentence of long words;
//                                          prints DIR/tree
//   vorna-jobs sample-storage DIR COUNT    a new folder DIR with COUNT files in 20 top folders of folders of
//                                          100 (every tenth file a few kilobytes, the rest empty)
// With VORNA_JOBS_MEMORY set, a job ends by printing its peak resident memory
// to standard error.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "bench/compressible_file.h"
#include "bench/content_query_job.h"
#include "bench/no_trash.h"
#include "bench/realistic_names.h"
#include "bench/sample_documents.h"
#include "bench/search_tree.h"
#include "content/index/content_index.h"
#include "content/indexer/batch_indexer.h"
#include "content/indexer/folder_scan.h"
#include "core/archive/archive_names.h"
#include "core/archive/archive_source.h"
#include "core/archive/iso_reader.h"
#include "core/archive/legacy_archive.h"
#include "core/compare/folder_compare.h"
#include "core/entry/listing_sort.h"
#include "core/fs/folder_listing.h"
#include "core/fs/path_text.h"
#include "core/fs/local_file_system.h"
#include "core/fs/open_file.h"
#include "core/fs/parallel_items.h"
#include "core/listing/listing_view.h"
#include "core/query/search_query.h"
#include "core/scope/mount_table.h"
#include "core/scope/scope_walk.h"
#include "core/search/document_text.h"
#include "core/search/search_worker.h"
#include "core/storage/storage_by_kind.h"
#include "core/transfer/journal_store.h"
#include "core/transfers/archive_extraction.h"
#include "core/transfers/transfer_hub.h"
#include "core/transfers/transfer_runner.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/probes/disk_usage.h"

namespace {

using Args = std::span<const std::string_view>;

int usage_error(std::string_view message) {
    std::fprintf(stderr, "vorna-jobs: %.*s\n", static_cast<int>(message.size()), message.data());
    return 2;
}

int list_job(Args args) {
    if (args.size() != 1) return usage_error("list DIR");
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem fs(os);
    auto listing = vorna::core::list_folder_listing(vorna::core::UiLanguage::Korean, fs, args[0]);
    if (!listing) return usage_error(listing.error());
    vorna::core::View view;
    view.replace_entries(std::move(listing->entries), std::move(listing->title_keys));
    std::printf("%zu\n", view.entry_row_count());
    // Every row's path, in order, then again as sorted once more (the keys made
    // while reading are then gone).
    if (std::getenv("VORNA_JOBS_ROWS") != nullptr) {
        for (int round = 0; round < 2; ++round) {
            if (round == 1) view.rebuild_rows();
            for (std::size_t i = 0; i < view.entry_row_count(); ++i)
                std::printf("%s\n", view.entry_row(i).entry()->path.c_str());
        }
    }
    return 0;
}

// The members as the archive view gets them: read by the format's reader,
// each name through sanitize_entry_path.
template <class Member> std::size_t safe_member_count(const std::vector<Member>& members) {
    return static_cast<std::size_t>(std::ranges::count_if(
        members, [](const Member& member) { return vorna::core::sanitize_entry_path(member.path).has_value(); }));
}

int list_archive_job(Args args) {
    using Format = vorna::core::ArchiveFormat;
    if (args.size() != 1) return usage_error("list-archive FILE");
    const vorna::core::ArchiveFormat kind = vorna::core::archive_format_of(args[0]);
    if (kind != Format::Iso && kind != Format::Ar && kind != Format::Cpio && kind != Format::Xar) {
        return usage_error("list-archive reads .iso, .ar, .cpio and .xar files");
    }
    auto file = vorna::core::open_regular_file(args[0]);
    if (!file) return usage_error(file.error().display_text());
    vorna::core::FileSource source(file->fd.get());
    std::size_t count = 0;
    if (kind == Format::Iso) {
        auto members = vorna::core::read_iso9660(source);
        if (!members) return usage_error(members.error().display_text());
        count = safe_member_count(*members);
    } else {
        auto members = vorna::core::read_legacy_archive(kind, source);
        if (!members) return usage_error(members.error().display_text());
        count = safe_member_count(*members);
    }
    std::printf("%zu\n", count);
    return 0;
}

int name_search_job(Args args) {
    if (args.size() < 2) return usage_error("name-search DIR WORD [EXCLUDED...]");
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem fs(os);
    const vorna::core::SearchBarQuery query = vorna::core::SearchBarQuery::parse(args[1], 0, 1e9);
    // The search field's limits, but for the hits: every hit is printed.
    const vorna::core::FolderSearchOptions options{.excluded = std::vector<std::string>(args.begin() + 2, args.end()),
                                                   .max_hits = 1'000'000,
                                                   .max_visited = 1'000'000,
                                                   .now = 1e9};
    const std::atomic<bool> cancel{false};
    std::string out;
    const vorna::core::SearchResultSender send = [&](vorna::core::SearchMessage message) {
        if (auto* hits = std::get_if<vorna::core::SearchHitsMessage>(&message)) {
            for (const vorna::core::SearchHit& hit : hits->hits) {
                out += hit.hit.entry.path;
                out += '\n';
            }
            if (out.size() > (1 << 16)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        return true;
    };
    const vorna::core::FolderSearchReport report =
        vorna::core::stream_folder_search(fs, {}, query, args[0], options, cancel, send);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return report.start_listed ? 0 : 1;
}

int sample_search_tree_job(Args args) {
    if (args.size() != 1 && args.size() != 2) return usage_error("sample-search-tree DIR [FILES]");
    // 5,000 files in each top folder.
    const std::size_t files = args.size() == 2 ? std::stoul(std::string(args[1])) : 500'000;
    if (files < 5'000 || files % 5'000 != 0) return usage_error("FILES is a multiple of 5,000");
    std::printf("%s\n", vorna::bench::ensure_search_tree(std::string(args[0]), files / 5'000).c_str());
    return 0;
}

int walk_scope_job(Args args) {
    if (!args.empty()) return usage_error("walk-scope takes no arguments");
    std::string input;
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        input.append(chunk, got);
    const vorna::core::RealScope scope = vorna::core::RealScope::standard(vorna::core::read_mount_points());
    std::string out;
    int status = 0;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        const std::string_view path(input.data() + at, end - at);
        at = end + 1;
        const auto walked = vorna::core::walk_scope_folders(scope, path, {});
        if (!walked.outcome.is_real()) {
            status = 1;
            continue;
        }
        out += walked.outcome.path;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}

int natsort_job(Args args) {
    if (!args.empty()) return usage_error("natsort takes no arguments");
    // All of standard input in one buffer (sized once when it is a file),
    // the names as views into it.
    std::string input;
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) input.reserve(status.st_size);
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        input.append(chunk, got);
    std::vector<std::optional<std::string_view>> texts;
    texts.reserve(std::count(input.begin(), input.end(), '\n') + 1);
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        texts.emplace_back(std::string_view(input.data() + at, end - at));
        at = end + 1;
    }
    const std::vector<std::uint32_t> ranks = vorna::core::natural_ranks(texts, vorna::core::spread_over_kept_threads());
    // Ranks lie below the count of names; equal names share a rank and keep
    // their order. So the names go out by counting.
    std::vector<std::uint32_t> first_of_rank(texts.size() + 1, 0);
    for (const std::uint32_t rank : ranks)
        ++first_of_rank[rank + 1];
    std::partial_sum(first_of_rank.begin(), first_of_rank.end(), first_of_rank.begin());
    std::vector<std::uint32_t> order(texts.size());
    for (std::uint32_t i = 0; i < texts.size(); ++i)
        order[first_of_rank[ranks[i]]++] = i;
    std::string out;
    out.reserve(1 << 16);
    for (std::uint32_t i : order) {
        out += *texts[i];
        out += '\n';
        if (out.size() >= (1 << 16) - 4096) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int floor_list_job(Args args) {
    if (args.size() != 1 && args.size() != 2) return usage_error("floor-list DIR [THREADS|listing]");
    const std::string folder(args[0]);
    // "listing": as many threads as the listing gives the same blocks.
    const bool as_listing = args.size() == 2 && args[1] == "listing";
    const unsigned asked = args.size() == 2 && !as_listing ? static_cast<unsigned>(std::stoul(std::string(args[1]))) : 1;
    if (asked < 1 || asked > 64) return usage_error("THREADS is between 1 and 64");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return usage_error("cannot open the folder");
    // The names first, then their metadata in blocks of 2,048 shared out
    // among the threads: the shape of the listing it is the floor of, with
    // nothing kept but a count.
    std::vector<char> buffer(1 << 20);
    std::string names;
    std::vector<std::size_t> starts;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir, buffer.data(), buffer.size());
        if (got < 0) return usage_error("cannot read the folder");
        if (got == 0) break;
        for (long at = 0; at < got;) {
            struct Record {
                std::uint64_t inode;
                std::int64_t offset;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const auto* record = reinterpret_cast<const Record*>(buffer.data() + at);
            at += record->length;
            const std::string_view name(record->name);
            if (name == "." || name == "..") continue;
            starts.push_back(names.size());
            names.append(name).push_back('\0');
        }
    }
    constexpr std::size_t block = 2048;
    const std::size_t blocks = (starts.size() + block - 1) / block;
    const unsigned threads = as_listing ? vorna::core::parallel_worker_count(blocks) : asked;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> count{0};
    const auto work = [&] {
        std::size_t mine = 0;
        for (std::size_t b; (b = next.fetch_add(1)) < blocks;) {
            for (std::size_t i = b * block; i < std::min(starts.size(), (b + 1) * block); ++i) {
                struct statx st {};
                if (::statx(dir, names.data() + starts[i], AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_MTIME,
                            &st) == 0) {
                    ++mine;
                }
            }
        }
        count += mine;
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < std::min<std::size_t>(threads, blocks); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    ::close(dir);
    std::printf("%zu\n", count.load());
    if (std::getenv("VORNA_JOBS_THREADS")) std::fprintf(stderr, "threads %u\n", threads);
    return 0;
}

int copy_job(Args args) {
    const bool journal = args.size() == 3 && args[2] == "--no-journal" ? false : true;
    if (args.size() != 2 && !(args.size() == 3 && !journal)) return usage_error("copy SRC DST [--no-journal]");
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem fs(os);
    vorna::bench::NoTrash trash;
    // The journal lives in a private folder inside the destination, on the
    // file system the copy goes to, and leaves with the job.
    std::string journal_root;
    std::shared_ptr<const vorna::core::TransferJournal> store;
    if (journal) {
        std::string pattern = std::string(args[1]) + "/.vorna-jobs-journal-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return usage_error("cannot create the journal folder");
        journal_root = pattern;
        store = std::make_shared<vorna::core::JournalStore>(journal_root);
    }
    vorna::core::TransferJob job;
    job.operation.kind = vorna::core::OperationKind::Copy;
    job.operation.items = {std::string(args[0])};
    job.operation.destination = std::string(args[1]);
    const auto run = vorna::core::run_transfer_job(job, fs, trash, store);
    if (!journal_root.empty()) std::filesystem::remove_all(journal_root);
    if (!run.outcome.failures.empty()) return usage_error("the copy failed");
    return 0;
}

int share_copy_job(Args args) {
    if (args.size() != 3) return usage_error("share-copy SRC DST JOURNAL");
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem fs(os);
    vorna::bench::NoTrash trash;
    vorna::core::TransferHub hub(fs, trash, std::make_shared<vorna::core::JournalStore>(std::string(args[2])));
    hub.enqueue({std::string(args[0])}, {}, args[1], false, vorna::core::RowChoice::None);
    const auto done = hub.run_rows();
    if (done.size() != 1) return usage_error("the copy ran no row");
    const vorna::core::TransferOutcome& copy = done[0];
    if (!copy.failures.empty()) {
        std::fprintf(stderr, "vorna-jobs: the copy failed: %s\n", copy.failures.front().first.c_str());
        return 1;
    }
    // A row that stopped, skipped a taken name or made nothing did not copy the
    // tree, and its time is no copy's time.
    if (copy.stopped || !copy.skipped.empty() || copy.created.size() != 1) return usage_error("the copy made nothing");
    return 0;
}

int sample_share_tree_job(Args args) {
    if (args.size() != 1) return usage_error("sample-share-tree DIR");
    const std::filesystem::path root(args[0]);
    if (::mkdir(root.c_str(), 0755) != 0) return usage_error("cannot create the folder (it must be new)");
    for (int i = 0; i < 1004; ++i) {
        const std::filesystem::path folder =
            root / ("Part " + std::to_string(i / 100 % 10)) / ("Set " + std::to_string(i / 10 % 10));
        std::filesystem::create_directories(folder);
        const std::string file = (folder / ("file " + std::to_string(i) + (i < 1000 ? ".txt" : ".bin"))).string();
        const std::size_t size = i < 1000 ? 1000 + std::size_t(i) * 7 % 3000 : std::size_t{12} << 20;
        if (!vorna::bench::write_compressible_file(file, size, static_cast<unsigned>(i)))
            return usage_error("cannot write a file");
        const struct timespec times[2] = {{1'500'000'000 + i * 600, 0}, {1'500'000'000 + i * 600, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
    return 0;
}

int extract_job(Args args) {
    if (args.size() != 2) return usage_error("extract ARCHIVE DST");
    vorna::platform::LinuxCoreOs os;
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    const auto result = vorna::core::extract_archive(os, args[0], args[1], false, {.password = {}, .keep_times = true},
                                                     cancel, [](const vorna::core::ProgressReport&) {});
    if (!result) return usage_error("the extraction failed");
    return 0;
}

int sample_large_tree_job(Args args) {
    if (args.size() != 1) return usage_error("sample-large-tree DIR");
    const std::string folder(args[0]);
    if (::mkdir(folder.c_str(), 0755) != 0) return usage_error("cannot create the folder (it must be new)");
    for (unsigned i = 0; i < 8; ++i) {
        if (!vorna::bench::write_compressible_file(folder + "/part-" + std::to_string(i), std::size_t{128} << 20, i))
            return usage_error("cannot write a file");
    }
    return 0;
}

int sample_names_job(Args args) {
    if (args.size() != 1) return usage_error("sample-names COUNT");
    std::string out;
    for (const std::string& name : vorna::bench::realistic_names(std::stoul(std::string(args[0])))) {
        out += name;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int sample_folder_job(Args args) {
    if (args.size() != 2) return usage_error("sample-folder DIR COUNT");
    const std::string folder(args[0]);
    if (::mkdir(folder.c_str(), 0755) != 0) return usage_error("cannot create the folder (it must be new)");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return usage_error("cannot open the folder");
    for (const std::string& name : vorna::bench::realistic_names(std::stoul(std::string(args[1])))) {
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return usage_error("cannot create a file");
        ::close(fd);
    }
    ::close(dir);
    return 0;
}

int compare_job(Args args) {
    if (args.size() != 2) return usage_error("compare LEFT RIGHT");
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem fs(os);
    auto result = vorna::core::compare_folders(fs, args[0], args[1]);
    if (!result) {
        const std::string text = result.error().to_message().render(vorna::core::UiLanguage::English);
        return usage_error(text);
    }
    const auto differing = std::ranges::count_if(
        result->rows, [](const vorna::core::SyncRow& row) { return row.kind != vorna::core::RowKind::Same; });
    std::printf("%zu rows, %td differing\n", result->rows.size(), differing);
    // Every row and entry, to tell that a change to the walk keeps the answer.
    if (std::getenv("VORNA_JOBS_ROWS") != nullptr) {
        for (const vorna::core::SyncRow& row : result->rows)
            std::printf("row %d %d %d %.*s\n", static_cast<int>(row.kind), row.is_folder, row.has_links,
                        static_cast<int>(row.path.size()), row.path.data());
        for (const auto* map : {&result->left_entries, &result->right_entries})
            for (std::size_t i = 0; i < map->size(); ++i) {
                const vorna::core::SyncEntry entry = map->entry(i);
                std::printf("entry %s %d %llu %s %s\n", map->path(i).c_str(), static_cast<int>(entry.kind),
                            static_cast<unsigned long long>(entry.size), entry.digest.c_str(),
                            entry.fingerprint.c_str());
            }
    }
    return 0;
}

int sample_trees_job(Args args) {
    if (args.size() != 2) return usage_error("sample-trees DIR COUNT");
    const std::string root(args[0]);
    const std::size_t count = std::stoul(std::string(args[1]));
    if (::mkdir(root.c_str(), 0755) != 0) return usage_error("cannot create the folder (it must be new)");
    for (const char* side : {"left", "right"}) {
        const std::string top = root + "/" + side;
        ::mkdir(top.c_str(), 0755);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string folder = top + "/part" + std::to_string(i / 1000);
            if (i % 1000 == 0) ::mkdir(folder.c_str(), 0755);
            std::string content = "sample file " + std::to_string(i) + " " + std::string(150 + i % 200, 'x') + "\n";
            if (i % 100 == 7 && side[0] == 'r') content[0] = 'S'; // same size, other bytes
            const std::string path = folder + "/file" + std::to_string(i) + ".txt";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
                return usage_error("cannot write a file");
            ::close(fd);
        }
    }
    return 0;
}

int storage_job(Args args) {
    if (args.size() != 1) return usage_error("storage DIR");
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem fs(os);
    const vorna::platform::LinuxDiskUsageProbe probe;
    const std::atomic<bool> cancel{false};
    // As the storage view asks: 200 entries, 2,000,000 items and 30 seconds a subfolder.
    auto entries = vorna::core::storage_entries(fs, &probe, args[0], 200, 2'000'000, 30, cancel);
    if (!entries) return usage_error("cannot list the folder");
    const auto groups = vorna::core::group_totals(*entries);
    std::uint64_t files = 0;
    std::uint64_t allocated = 0;
    for (const auto& entry : *entries) {
        files += entry.files;
        allocated += entry.allocated;
    }
    std::printf("%llu files, %llu bytes on disk, %zu groups\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(allocated), groups.size());
    return 0;
}

int sample_storage_job(Args args) {
    if (args.size() != 2) return usage_error("sample-storage DIR COUNT");
    const std::string root(args[0]);
    const std::size_t count = std::stoul(std::string(args[1]));
    if (::mkdir(root.c_str(), 0755) != 0) return usage_error("cannot create the folder (it must be new)");
    static constexpr const char* extensions[] = {".jpg", ".mp4", ".txt", ".zip", ".mp3", ".pdf", ".o", ""};
    constexpr std::size_t top_folders = 20;
    constexpr std::size_t files_per_folder = 100;
    const std::size_t folders_per_top = (count + top_folders * files_per_folder - 1) / (top_folders * files_per_folder);
    const std::string filler(8000, 'x');
    for (std::size_t number = 0; number < count; ++number) {
        const std::size_t folder_number = number / files_per_folder;
        const std::string top = root + "/Project " + std::to_string(folder_number / folders_per_top);
        const std::string folder = top + "/part-" + std::to_string(folder_number % folders_per_top);
        if (number % files_per_folder == 0) {
            ::mkdir(top.c_str(), 0755);
            ::mkdir(folder.c_str(), 0755);
        }
        const std::string path = folder + "/file " + std::to_string(number) + extensions[number % 8];
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return usage_error("cannot write a file");
        const std::size_t bytes = number % 10 == 0 ? 1 + (number * 7919) % 8000 : 0;
        if (bytes > 0 && ::write(fd, filler.data(), bytes) != static_cast<ssize_t>(bytes)) {
            ::close(fd);
            return usage_error("cannot write a file");
        }
        ::close(fd);
    }
    return 0;
}

int sample_documents_job(Args args) {
    if (args.size() != 2 && !(args.size() == 3 && args[2] == "plain"))
        return usage_error("sample-documents DIR COUNT [plain]");
    // "plain": txt, md and html only, the documents read without a converter.
    const bool plain = args.size() == 3;
    namespace fs = std::filesystem;
    const fs::path root(args[0]);
    const fs::path tree = root / "tree";
    const std::size_t count = std::stoul(std::string(args[1]));
    // The marker holds the corpus's version: a tree, and the indexes made of
    // it, from before a change to the documents are made again.
    const std::string version = plain ? "long words, plain" : "long words";
    const auto marked = [&] {
        std::ifstream marker(root / ".complete");
        std::string held;
        std::getline(marker, held);
        return marker.is_open() && held == version;
    };
    if (!marked()) {
        fs::remove_all(tree);
        fs::remove(root / "index.complete");
        fs::remove(root / "recoll.complete");
        std::mt19937 rng(29);
        // The long words come from a generator of their own, so that the
        // prose beside them stays what it was.
        std::mt19937 long_rng(31);
        for (std::size_t i = 0; i < count; ++i) {
            const fs::path folder = tree / ("folder " + std::to_string(i / 500));
            if (i % 500 == 0) fs::create_directories(folder);
            const std::string name = "document " + std::to_string(i);
            std::string text = vorna::bench::mixed_prose(rng, 3000) + (i % 1000 == 7 ? "zanzibar" : "");
            if (i % 3 == 0) text += " " + vorna::bench::long_word_prose(long_rng, 200);
            switch (i % (plain ? 3 : 5)) {
            case 0:
                std::ofstream(folder / (name + ".txt")) << text;
                break;
            case 1:
                std::ofstream(folder / (name + ".md")) << "# " << name << "\n\n" << text;
                break;
            case 2:
                std::ofstream(folder / (name + ".html"))
                    << "<html><head><title>" << name << "</title><style>p { margin: 0 }</style></head><body><p>" << text
                    << "</p></body></html>";
                break;
            case 3:
                vorna::bench::write_pdf(folder / (name + ".pdf"), {text.substr(0, 1500), text.substr(1500)});
                break;
            case 4:
                std::ofstream(folder / (name + ".docx"), std::ios::binary) << vorna::bench::zip_archive(
                    {{"[Content_Types].xml", "<Types/>"},
                     {"word/document.xml",
                      "<w:document><w:body><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:body></w:document>"}});
                break;
            }
        }
        std::ofstream(root / ".complete") << version << "\n";
    }
    std::printf("%s\n", tree.c_str());
    return 0;
}

int index_documents_job(Args args) {
    if (args.size() != 2) return usage_error("index-documents TREE DATA");
    // The index keeps the files' real paths, as a content query resolves the
    // folder it is asked about (links followed, "." and ".." applied), and the
    // scan walks from the root it is given without following a link there: a
    // TREE named relative to the working folder, with "..", or through a link
    // is stored as the folder it leads to.
    std::error_code error;
    const std::filesystem::path real_tree = std::filesystem::canonical(std::string(args[0]), error);
    if (error || !std::filesystem::is_directory(real_tree, error))
        return usage_error("index-documents: TREE is not a folder: " + std::string(args[0]));
    const std::string tree = real_tree.string();
    const std::string data = vorna::core::absolute_path_text(args[1]);
    const vorna::platform::LinuxCoreOs os;
    auto index = vorna::content::open_content_index(data);
    if (!index) return usage_error(index.error().display_text());
    auto context = vorna::content::IndexerContext::make(*index, std::make_shared<vorna::core::DiskFileSystem>(os), {});
    context.text_reader = [](std::string_view path, vorna::base::UniqueFd fd, vorna::content::IndexKind) {
        return vorna::core::read_text_document(path, std::move(fd));
    };
    const std::atomic<bool> cancel{false};
    const auto options = vorna::content::batch_options_for(vorna::content::PowerState());
    auto report = vorna::content::scan_folder(context, tree, tree, options, cancel, {});
    if (!report) return usage_error(report.error().display_text());
    std::printf("%llu\n", static_cast<unsigned long long>(report->added));
    return 0;
}

struct Job {
    std::string_view name;
    int (*run)(Args);
};

constexpr Job jobs[] = {
    {"list", list_job},
    {"natsort", natsort_job},
    {"name-search", name_search_job},
    {"walk-scope", walk_scope_job},
    {"copy", copy_job},
    {"share-copy", share_copy_job},
    {"extract", extract_job},
    {"compare", compare_job},
    {"storage", storage_job},
    {"index-documents", index_documents_job},
    {"content-query", vorna::bench::content_query_job},
    {"list-archive", list_archive_job},
    {"floor-list", floor_list_job},
    {"sample-names", sample_names_job},
    {"sample-folder", sample_folder_job},
    {"sample-search-tree", sample_search_tree_job},
    {"sample-trees", sample_trees_job},
    {"sample-large-tree", sample_large_tree_job},
    {"sample-share-tree", sample_share_tree_job},
    {"sample-storage", sample_storage_job},
    {"sample-documents", sample_documents_job},
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return usage_error("a job: list, natsort, name-search, walk-scope, copy, share-copy, extract, compare, storage, "
                           "index-documents, content-query, list-archive, floor-list, sample-names, sample-folder, "
                           "sample-search-tree, sample-trees, sample-large-tree, sample-share-tree, sample-storage, "
                           "sample-documents");
    for (const Job& job : jobs) {
        if (job.name != args[0]) continue;
        const int status = job.run(Args(args).subspan(1));
        if (std::getenv("VORNA_JOBS_MEMORY") != nullptr) {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            std::fprintf(stderr, "peak resident: %ld KiB\n", usage.ru_maxrss);
        }
        return status;
    }
    return usage_error("unknown job");
}
