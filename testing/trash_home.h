// Shared set-up of the trash tests: a private HOME and XDG_DATA_HOME (put back
// when the test ends) and trash folders made by hand in the freedesktop
// layout.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::testing {

class TrashTest : public ::testing::Test {
protected:
    TrashTest() {
        env.set("HOME", (temp / "home").string())
            .set("XDG_DATA_HOME", (temp / "home/.local/share").string())
            .set("VORNA_DATA_DIR", (temp / "data").string());
        temp.make_folder("home");
    }

    std::string home_trash() const { return (temp / "home/.local/share/Trash").string(); }
    std::string path(std::string_view relative) const { return (temp / relative).string(); }

    // A trash folder with "files" and "info", private to the user.
    static void make_trash(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "files");
        std::filesystem::create_directories(folder / "info");
        for (const auto& leaf : {folder, folder / "files", folder / "info"}) ::chmod(leaf.c_str(), 0700);
    }
    // A file in a trash folder with its info record.
    static void plant(const std::filesystem::path& trash, std::string_view name, std::string_view record,
                      std::string_view content = "x") {
        write_at(trash / "files" / name, content);
        write_at(trash / "info" / (std::string(name) + ".trashinfo"), record);
    }

    static void write_at(const std::filesystem::path& file, std::string_view content) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    TempFolder temp;
    ScopedEnv env;
};

} // namespace vorna::testing
