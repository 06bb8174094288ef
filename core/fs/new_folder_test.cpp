#include "core/fs/new_folder.h"
#include "core/text/text_ids.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;

class NewFolderTest : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::RealCoreOs os;
};

TEST_F(NewFolderTest, TrimsTheNameAndNumbersTakenNames) {
    const std::string parent = temp.path();
    EXPECT_EQ(*create_new_folder(os, parent, " \u3000Projects\t"), parent + "/Projects");
    EXPECT_TRUE(fs::is_directory(temp / "Projects"));
    temp.make_folder("Projects (2)");
    EXPECT_EQ(*create_new_folder(os, parent, "Projects"), parent + "/Projects (3)");

    struct Case {
        const char* taken;
        const char* expected;
    };
    const Case cases[] = {{"a.b", "a (2).b"}, {".hidden", ".hidden (2)"}, {"end.", "end. (2)"}};
    for (const auto& c : cases) {
        temp.make_folder(c.taken);
        auto made = create_new_folder(os, parent, c.taken);
        // A name ending in a dot is not portable and is refused before anything is made.
        if (std::string_view(c.taken).ends_with('.')) {
            EXPECT_EQ(made.error().text_id, text::unusable_name);
            continue;
        }
        EXPECT_EQ(*made, parent + "/" + c.expected) << c.taken;
    }
}

TEST_F(NewFolderTest, AnythingAtTheNameTakesIt) {
    // A folder, a link to one, a file and a dangling link all take the name.
    const std::string parent = temp.path();
    temp.make_folder("target");
    fs::create_directory_symlink(temp / "target", temp / "linked");
    temp.write_file("plain", "x");
    fs::create_symlink(temp / "nowhere", temp / "dangling");
    for (const char* name : {"linked", "plain", "dangling"}) {
        EXPECT_EQ(*create_new_folder(os, parent, name), parent + "/" + name + " (2)") << name;
        EXPECT_TRUE(fs::is_directory(temp / (std::string(name) + " (2)"))) << name;
    }
    EXPECT_FALSE(fs::exists(temp / "nowhere")) << "nothing is made through a dangling link";
    EXPECT_EQ(create_new_folder(os, parent, "con").error().text_id, text::unusable_name);
}

TEST_F(NewFolderTest, RefusedNamesAndFailuresCreateNothing) {
    const std::string parent = temp.path();
    EXPECT_EQ(create_new_folder(os, parent, "..").error().text_id, text::unusable_name);
    EXPECT_EQ(create_new_folder(os, parent + "/missing", "x").error(),
              (NewFolderError{text::folder_not_found, "폴더를 찾을 수 없습니다."}));
    EXPECT_TRUE(fs::is_empty(temp.path()));
    if (::geteuid() != 0) {
        const auto locked = temp.make_folder("locked");
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(create_new_folder(os, locked.string(), "x").error().text_id, text::no_permission_to_create);
        fs::permissions(locked, fs::perms::owner_all);
    }
}

TEST_F(NewFolderTest, ErrorsComeInTheUsersLanguage) {
    const std::string parent = temp.path();
    EXPECT_EQ(create_new_folder(os, UiLanguage::English, parent, " a. ").error(), "This name cannot be used.");
    EXPECT_EQ(create_new_folder(os, UiLanguage::German, parent + "/missing", "x").error(),
              "Der Ordner wurde nicht gefunden.");
    EXPECT_EQ(*create_new_folder(os, UiLanguage::English, parent, "new"), parent + "/new");

    EXPECT_EQ(creation_error_text(UiLanguage::English, FsError::os(EACCES)),
              "You do not have permission to create items in this folder.");
    EXPECT_EQ(creation_error_text(UiLanguage::Korean, FsError::os(ENOENT)), "폴더를 찾을 수 없습니다.");
    EXPECT_EQ(creation_error_text(UiLanguage::English, FsError::os(ENOSPC)), FsError::os(ENOSPC).display_text());
}

} // namespace
} // namespace vorna::core
