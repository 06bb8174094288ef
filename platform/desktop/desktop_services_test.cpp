#include "platform/desktop/desktop_services.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::ScopedEnv;
using vorna::testing::TempFolderTest;

TEST(FileUrlWithPage, EncodesThePathAndNamesThePage) {
    struct Case {
        std::string_view path;
        std::int32_t page;
        std::string_view url;
    };
    const Case cases[] = {
        {"/home/u/My Doc.pdf", 3, "file:///home/u/My%20Doc.pdf#page=3"},
        {"/a/100%#b:c.pdf", 0, "file:///a/100%25%23b%3Ac.pdf#page=1"},
        {"/문서.pdf", 2, "file:///%EB%AC%B8%EC%84%9C.pdf#page=2"},
        {"C:\\Docs\\a b.pdf", 5, "file:///C:/Docs/a%20b.pdf#page=5"},
        {"\\\\server\\share\\x.pdf", 1, "file:////server/share/x.pdf#page=1"},
        {"relative/x.pdf", 7, "file:///relative/x.pdf#page=7"},
    };
    for (const auto& c : cases) EXPECT_EQ(file_url_with_page(c.path, c.page), c.url) << c.path;
}

TEST(DesktopServicesFileInfo, ReadsMetadataThroughLinks) {
    vorna::testing::TempFolder temp;
    const auto file = temp.write_file("a.txt", "12345");
    std::filesystem::create_directory_symlink(temp.make_folder("folder"), temp / "link");
    auto services = DesktopServices::create();

    const auto info = services->file_info(file.string());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->size, 5U);
    EXPECT_EQ(info->name, "a.txt");
    EXPECT_EQ(info->path, file.string());
    EXPECT_FALSE(info->is_folder);
    EXPECT_TRUE(info->modified.has_value());

    const auto link = services->file_info((temp / "link").string());
    ASSERT_TRUE(link.has_value());
    EXPECT_TRUE(link->is_folder);
    EXPECT_EQ(link->size, std::nullopt);

    EXPECT_EQ(services->file_info((temp / "missing").string()), std::nullopt);

    const timespec old_times[2] = {{.tv_sec = -86400, .tv_nsec = 0}, {.tv_sec = -86400, .tv_nsec = 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
    EXPECT_EQ(services->file_info(file.string())->modified, std::nullopt);
}

// The desktop's real opener in a private XDG setting, where a desktop file
// names a script that records the arguments it was given.
class DesktopOpeningTest : public TempFolderTest {
protected:
    void SetUp() override {
        record_ = temp / "opened";
        const auto script = temp.write_file("bin/recorder", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " +
                                                                record_.string() + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        temp.write_file("data/applications/recorder.desktop",
                        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.string() +
                            " %f\nMimeType=application/pdf;inode/directory;text/plain;\n");
        temp.write_file("config/mimeapps.list", "[Default Applications]\napplication/pdf=recorder.desktop\n"
                                                "inode/directory=recorder.desktop\ntext/plain=recorder.desktop\n");
        env_.set("XDG_DATA_HOME", (temp / "data").string())
            .set("XDG_DATA_DIRS", (temp / "data").string())
            .set("XDG_CONFIG_HOME", (temp / "config").string())
            .set("XDG_CONFIG_DIRS", (temp / "config").string())
            .set("XDG_CURRENT_DESKTOP", std::nullopt)
            .set("DESKTOP_SESSION", std::nullopt)
            .set("KDE_FULL_SESSION", std::nullopt)
            .set("GNOME_DESKTOP_SESSION_ID", std::nullopt)
            .set("BROWSER", std::nullopt)
            .set("WAYLAND_DISPLAY", std::nullopt)
            .set("DISPLAY", ":97");
    }
    std::string opened() {
        for (int i = 0; i < 3000 && !std::filesystem::exists(record_); ++i) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(50ms);
        return vorna::testing::read_file(record_);
    }
    std::filesystem::path record_;
    ScopedEnv env_;
    std::shared_ptr<DesktopServices> services_ = DesktopServices::create();
};

TEST_F(DesktopOpeningTest, APathWithSpacesAndPercentOpensAsOneArgument) {
    const auto paper = temp.write_file("My Doc 100%.PDF", "%PDF-1.4\n%%EOF\n").string();
    ASSERT_TRUE(services_->open_at_page(paper, 0).has_value());
    EXPECT_EQ(opened(), paper + "\n");

    std::filesystem::remove(record_);
    const auto notes = temp.write_file("notes 50%.txt", "plain text\n").string();
    ASSERT_TRUE(services_->open_with_default(notes).has_value());
    EXPECT_EQ(opened(), notes + "\n");

    std::filesystem::remove(record_);
    ASSERT_TRUE(services_->open_containing_folder(notes).has_value());
    EXPECT_EQ(opened(), temp.path().string() + "\n");
}

TEST_F(DesktopOpeningTest, AQuickOpenerFailureIsReportedWithItsStatus) {
    // An opener that fails at once, whatever the machine's load: the page
    // form is tried first, then the plain path, whose failure is the answer.
    const auto opener = temp.write_file("opener/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " +
                                                              record_.string() + "\nexit 4\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    env_.set("PATH", (temp / "opener").string());
    const auto result = services_->open_at_page("/docs/A B.PDF", 0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display_text(), "open command exited with exit status: 4");
    EXPECT_EQ(vorna::testing::read_file(record_), "file:///docs/A%20B.PDF#page=1\n/docs/A B.PDF\n");

    std::filesystem::remove(record_);
    for (const char* plain : {"/docs/.pdf", "/docs/x.pdfa"}) EXPECT_FALSE(services_->open_at_page(plain, 3));
    EXPECT_EQ(vorna::testing::read_file(record_), "/docs/.pdf\n/docs/x.pdfa\n");
}

TEST_F(DesktopOpeningTest, OpenTargetRunsTheChosenProgram) {
    const auto failing = temp.write_file("bin/fails", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    EXPECT_EQ(services_->open_target("x", failing.string()).error().display_text(), "종료 코드 Some(3)");
    const std::string target = "/srv/a b/100% done";
    ASSERT_TRUE(services_->open_target(target, (temp / "bin/recorder").string()).has_value());
    EXPECT_EQ(opened(), target + "\n");
}

} // namespace
} // namespace vorna::platform
