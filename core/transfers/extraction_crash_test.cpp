// An extraction killed at any point, then recovered at the next start, leaves
// no work folder and loses nothing it had already put in place: a forked
// child extracts a real archive (a ZIP, a gzip tar, one member of a ZIP) and
// is killed with SIGKILL just before its n-th change (a folder or file made,
// a rename, a removal, a journal write), for every n. After the recovery the
// destination holds what it held before and, at most, the whole result, once.
#include <fcntl.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive/zip_writer.h"
#include "core/transfers/archive_extraction.h"
#include "test_support/child_process.h"
#include "testing/crash_loop.h"

namespace vorna::testing {
namespace {

namespace stdfs = std::filesystem;

const std::map<std::string, std::string> members = {
    {"Photos/a.txt", "first photo"},
    {"Photos/b.txt", std::string(300, 'b')},
    {"Photos/sub/c.txt", "third"},
};

// Everything below a folder: files as their content, folders as "/".
std::map<std::string, std::string> tree_at(const stdfs::path& root) {
    std::map<std::string, std::string> seen;
    if (!stdfs::is_directory(stdfs::symlink_status(root))) {
        if (stdfs::exists(stdfs::symlink_status(root))) seen[""] = read_file(root);
        return seen;
    }
    for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
        const std::string name = stdfs::relative(entry.path(), root).string();
        seen[name] = entry.is_directory() ? "/" : read_file(entry.path());
    }
    return seen;
}

std::map<std::string, std::string> with_folders(const std::map<std::string, std::string>& files,
                                                std::string_view strip = {}) {
    std::map<std::string, std::string> tree;
    for (const auto& [path, content] : files) {
        const std::string inside = path.substr(strip.size());
        tree[inside] = content;
        for (std::size_t slash = inside.find('/'); slash != std::string::npos; slash = inside.find('/', slash + 1))
            tree[inside.substr(0, slash)] = "/";
    }
    return tree;
}

std::string zip_bytes(const std::map<std::string, std::string>& files) {
    TempFolder scratch;
    const std::string path = (scratch / "a.zip").string();
    {
        base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        core::ZipWriter zip(fd.get());
        for (const auto& [name, content] : files) {
            EXPECT_TRUE(zip.start_file(name, core::dos_time_from_unix(1700000000), 0644, false));
            EXPECT_TRUE(zip.write(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size())));
        }
        EXPECT_TRUE(zip.finish());
        EXPECT_TRUE(zip.flush());
    }
    return read_file(path);
}

std::string tar_gz_bytes(const std::map<std::string, std::string>& files) {
    TempFolder scratch;
    std::vector<std::string> argv = {"tar", "-czf", (scratch / "a.tar.gz").string(), "-C", (scratch / "tree").string()};
    for (const auto& [name, content] : files) {
        scratch.write_file("tree/" + name, content);
        argv.push_back(name);
    }
    const ChildResult packed = run_child(argv);
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    return read_file(scratch / "a.tar.gz");
}

struct ExtractCase {
    std::string name;
    std::string archive;  // in root/src, or root/dest for an extraction next to it
    std::string bytes;
    std::string entry;    // one member only, when not empty
    bool one_top_level = false;
    std::string result;   // the placed item's name in root/dest
    std::map<std::string, std::string> expected;
};

void run_extraction(const CrashRoot& root, const ExtractCase& c, const Step& step) {
    CountingCoreOs os(step, CountingCoreOs::Files::new_files);
    const core::ExtractOptions options{
        .password = {}, .keep_times = true, .journal = std::make_shared<CountingJournal>(root / "journal", step)};
    const core::CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    const auto progress = [](const core::ProgressReport&) {};
    if (!c.entry.empty()) {
        (void)core::extract_archive_entry(os, root / c.archive, c.entry, root / "dest", options, cancel, progress);
        return;
    }
    (void)core::extract_archive(os, root / c.archive, root / "dest", c.one_top_level, options, cancel, progress);
}

TEST(ExtractionCrash, AKilledExtractionLeavesNoWorkFolderAndKeepsWhatItPlaced) {
    const std::string zip = zip_bytes(members);
    std::map<std::string, std::string> with_notes = members;
    with_notes["notes.txt"] = "notes";
    const ExtractCase cases[] = {
        {.name = "whole zip",
         .archive = "src/bundle.zip",
         .bytes = zip_bytes(with_notes),
         .result = "bundle",
         .expected = with_folders(with_notes)},
        {.name = "tar.gz next to itself, its one folder placed",
         .archive = "dest/bundle.tar.gz",
         .bytes = tar_gz_bytes(members),
         .one_top_level = true,
         .result = "Photos",
         .expected = with_folders(members, "Photos/")},
        {.name = "one member",
         .archive = "src/bundle.zip",
         .bytes = zip,
         .entry = "Photos/sub/c.txt",
         .result = "c.txt",
         .expected = {{"", "third"}}},
    };
    for (const ExtractCase& c : cases) {
        SCOPED_TRACE(c.name);
        int placed_and_kept = 0;
        kill_at_every_step(
            {.prepare =
                 [&](const CrashRoot& root) {
                     stdfs::create_directories(root / "src");
                     stdfs::create_directories(root / "dest");
                     std::ofstream(root / "dest/keep.txt") << "already here";
                     std::ofstream(root / c.archive) << c.bytes;
                 },
             .run = [&](const CrashRoot& root, const Step& step) { run_extraction(root, c, step); },
             .check =
                 [&](const CrashRoot& root, const core::RecoveryReport& report) {
                     EXPECT_TRUE(report.empty()) << core::recovery_report_text(report, core::UiLanguage::English)
                                                        .value_or("");
                     EXPECT_EQ(work_folders_in(root / "dest"), std::vector<std::string>{});
                     EXPECT_EQ(core::JournalStore(root / "journal").load_records().records.size(), 0u);
                     EXPECT_EQ(read_file(root / c.archive), c.bytes);
                     EXPECT_EQ(read_file(root / "dest/keep.txt"), "already here");
                     // The result is there whole or not at all, and only once.
                     std::vector<std::string> names;
                     for (const auto& entry : stdfs::directory_iterator(root / "dest"))
                         names.push_back(entry.path().filename().string());
                     std::erase(names, "keep.txt");
                     std::erase(names, stdfs::path(c.archive).filename().string());
                     if (names.empty()) return;
                     EXPECT_EQ(names, std::vector<std::string>{c.result});
                     EXPECT_EQ(tree_at(root / ("dest/" + c.result)), c.expected);
                     ++placed_and_kept;
                 }});
        EXPECT_GT(placed_and_kept, 0) << "some kills come after the result was placed";
    }
}

} // namespace
} // namespace vorna::testing
