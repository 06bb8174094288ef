// The small tree every archive format's tests pack with a real tool and read
// back: the listing it must give, a walk that reads every file member, and
// what an extraction left below a folder.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive/archive_entries.h"
#include "core/archive/archive_listing.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "testing/tree_contents.h"

namespace vorna::core {
// Failures show the error's English message.
inline void PrintTo(const ArchiveError& error, std::ostream* out) {
    *out << static_cast<int>(error.kind) << " " << error.message(UiLanguage::English);
}
} // namespace vorna::core

namespace vorna::core::archive_test {

// 20000 bytes that no compressor shrinks to nothing and that span several
// 8192-byte copy pieces.
inline std::string spread_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

inline const std::map<std::string, std::string>& tree_files() {
    static const std::map<std::string, std::string> files = {{"docs/readme.txt", "hello archive\n"},
                                                             {"docs/deep/data.bin", spread_bytes(20000)},
                                                             {"empty.txt", ""},
                                                             {"top.txt", "top"}};
    return files;
}

// Writes the tree into folder "tree" of the temporary folder.
inline void write_tree(const vorna::testing::TempFolder& temp) {
    for (const auto& [path, content] : tree_files()) temp.write_file("tree/" + path, content);
}

using Row = std::tuple<std::string, std::uint64_t, bool, bool>; // path, size, folder, file

inline std::vector<Row> rows_of(const ArchiveListing& listing) {
    std::vector<Row> rows;
    for (const auto& e : listing.entries) rows.emplace_back(e.path, e.size, e.is_dir, e.is_file);
    return rows;
}

inline std::vector<Row> tree_rows() {
    return {{"docs", 0, true, false},           {"docs/deep", 0, true, false},
            {"docs/deep/data.bin", 20000, false, true}, {"docs/readme.txt", 14, false, true},
            {"empty.txt", 0, false, true},      {"top.txt", 3, false, true}};
}

// Everything below a folder: files as their content, folders as "/", links as "-> target".
inline std::map<std::string, std::string> extracted_tree(const std::filesystem::path& root) {
    return vorna::testing::tree_contents(root, vorna::testing::Links::as_targets);
}

// A tree that plain ISO 9660 has no room for and Rock Ridge carries: names
// longer than a directory record holds (two of them alike up to their last
// bytes), folders nested deeper than eight levels, a link and a FIFO. The
// files and folders, as extracted_tree gives them; the link ("link") and the
// FIFO ("fifo") lie beside them.
inline const std::map<std::string, std::string>& rock_ridge_tree_files() {
    static const std::map<std::string, std::string> files = [] {
        std::string korean;
        for (int i = 0; i < 8; ++i) korean += "한국어파일이름";
        std::map<std::string, std::string> made = {{korean + ".pdf", "korean"},
                                                   {korean + " 1.pdf", "first"},
                                                   {korean + " 2.pdf", "second"},
                                                   {std::string(211, 'x') + ".txt", "ascii"}};
        std::string folder;
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
            folder += folder.empty() ? name : std::string("/") + name;
            made[folder] = "/";
        }
        made[folder + "/deep.txt"] = "deep";
        made["a/b/c/d/e/f/g/h/i/beside.txt"] = "beside";
        return made;
    }();
    return files;
}

inline void write_rock_ridge_tree(const vorna::testing::TempFolder& temp) {
    for (const auto& [path, content] : rock_ridge_tree_files())
        if (content == "/") std::filesystem::create_directories(temp / "tree" / path);
        else temp.write_file("tree/" + path, content);
    std::filesystem::create_symlink("a/b/c", temp / "tree/link");
    ASSERT_EQ(::mkfifo((temp / "tree/fifo").c_str(), 0644), 0);
}

// Images of that tree as the writers make them, each made in the tree folder
// into "../" + name: bsdtar reads all but the last, whose writer moves deep
// folders to the image's root.
struct ImageWriter {
    std::string name;
    std::vector<std::string> argv;
};
inline std::vector<ImageWriter> rock_ridge_image_writers() {
    return {
        {"rr.iso", {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", "../rr.iso", "."}},
        {"rr-moved.iso", {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-rr_reloc_dir", "rr_moved", "-o",
                          "../rr-moved.iso", "."}},
        {"rr-genisoimage.iso", {"genisoimage", "-quiet", "-R", "-o", "../rr-genisoimage.iso", "."}},
        {"rr-moved-to-root.iso", {"xorriso", "-report_about", "SORRY", "-outdev", "../rr-moved-to-root.iso",
                                  "-compliance", "deep_paths_off", "-joliet", "on", "-map", ".", "/"}},
    };
}

// Runs a tool in the tree folder; fails the test when it does not succeed.
inline void run_in_tree(const vorna::testing::TempFolder& temp, const std::vector<std::string>& argv) {
    const auto result = vorna::testing::run_child(
        argv, {.time_limit = std::chrono::seconds(60), .input = {}, .extra_environment = {},
               .working_folder = (temp / "tree").string()});
    ASSERT_EQ(result.exit_code, 0) << argv[0] << ": " << result.err;
}

// Reads every file member into memory through the entry backend, each
// written to a file of its own first.
inline std::expected<std::map<std::string, std::string>, ArchiveError>
read_every_file(const vorna::testing::TempFolder& temp, const std::string& archive, ArchiveFormat format,
                const std::optional<std::string>& password, ExtractBudget& budget) {
    std::map<std::string, std::string> contents;
    std::vector<std::pair<std::string, std::filesystem::path>> written;
    const auto out = temp.make_folder("out-" + std::to_string(std::rand()));
    auto walked = read_archive_entries(archive, format, password, budget,
                                       [&](std::uint64_t index, const MemberInfo& member) -> MemberAction {
                                           if (!member.is_file) return SkipMember{};
                                           const auto target = out / std::to_string(index);
                                           base::UniqueFd fd(::open(target.c_str(),
                                                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
                                           written.emplace_back(member.path, target);
                                           return std::make_unique<LimitedWriter>(budget, std::move(fd),
                                                                                  member.modified);
                                       });
    if (!walked) return std::unexpected(walked.error());
    for (const auto& [path, file] : written) contents[path] = vorna::testing::read_file(file);
    return contents;
}

} // namespace vorna::core::archive_test
