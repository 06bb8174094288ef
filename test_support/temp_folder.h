// A private temporary folder for one test, removed with everything in it
// when the fixture ends. Removal never follows symbolic links, so a test that
// plants a link to somewhere else cannot make the clean-up delete it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vorna::testing {

class TempFolder {
public:
    TempFolder();
    // In another folder than $TMPDIR (or /tmp).
    explicit TempFolder(const std::filesystem::path& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes a file (making its parent folders) and returns its path.
    std::filesystem::path write_file(std::string_view relative, std::string_view content) const;
    // Makes a folder (and its parents) and returns its path.
    std::filesystem::path make_folder(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

// A temporary folder in /dev/shm when that is another file system than the one
// holding `here`, for what crosses devices; none when there is no such one.
std::unique_ptr<TempFolder> temp_folder_on_another_device(const std::filesystem::path& here);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Waits for a file that another process writes (at most `event_patience`), then reads it.
// The writer must move the file into place whole (write aside, then rename).
std::string wait_for_file(const std::filesystem::path& path);

// Removes a tree without following links; returns false if something stayed.
bool remove_tree_no_follow(const std::filesystem::path& path);

// A GoogleTest fixture that owns one TempFolder.
class TempFolderTest : public ::testing::Test {
protected:
    TempFolder temp;
};

} // namespace vorna::testing
