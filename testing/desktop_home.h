// A private desktop for the default-file-manager tests: config and data
// folders of a user, a system data folder whose folder handler
// ("org.other.Files.desktop") is the earlier default, and a program to
// register that writes down how it was started. The desktop's own reading of
// the folder default comes from Debian's xdg-mime, run on these folders only.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/desktop/default_file_manager.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::testing {

inline constexpr std::string_view other_handler = "org.other.Files.desktop";
inline constexpr std::string_view own_dev_id = "vorna-dev-folders.desktop";

class DesktopHome {
public:
    explicit DesktopHome(std::filesystem::path root, std::string_view program_folder = "bin")
        : root_(std::move(root)), program_(root_ / program_folder / "vorna-explorer") {
        std::filesystem::create_directories(program_.parent_path());
        // Written aside and moved into place, so a reader never sees it half-written.
        write(program_, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + started_file().string() + ".tmp'\n/bin/mv '" +
                            started_file().string() + ".tmp' '" + started_file().string() + "'\n");
        ::chmod(program_.c_str(), 0755);
        write(root_ / "system/applications" / other_handler,
              "[Desktop Entry]\nType=Application\nName=Other\nMimeType=inode/directory;\nExec=/bin/true %f\n");
    }

    platform::FileManagerPlaces places() const {
        return {.record = root_ / "launcher/file-manager.json",
                .mimeapps = mimeapps(),
                .applications = root_ / "data/applications",
                .executable = program_,
                .development = true};
    }

    std::filesystem::path mimeapps() const { return root_ / "config/mimeapps.list"; }
    std::filesystem::path record() const { return *places().record; }
    std::filesystem::path entry() const { return root_ / "data/applications" / own_dev_id; }
    std::filesystem::path program() const { return program_; }
    std::filesystem::path started_file() const { return root_ / "started"; }
    const std::filesystem::path& root() const { return root_; }

    void write_mimeapps(std::string_view text) const { write(mimeapps(), text); }

    // The default application of folders as xdg-mime reads it from this
    // desktop alone.
    std::string xdg_default() const {
        const ChildResult result = run_child({"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + (root_ / "home").string(),
                                              "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                              "XDG_DATA_HOME=" + (root_ / "data").string(),
                                              "XDG_DATA_DIRS=" + (root_ / "system").string(),
                                              "XDG_CONFIG_DIRS=" + (root_ / "no-config").string(),
                                              "XDG_CURRENT_DESKTOP=X-Generic", "xdg-mime", "query", "default",
                                              "inode/directory"});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        std::string out = result.out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    static void write(const std::filesystem::path& path, std::string_view text) {
        std::filesystem::create_directories(path.parent_path());
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

private:
    std::filesystem::path root_;
    std::filesystem::path program_;
};

} // namespace vorna::testing
