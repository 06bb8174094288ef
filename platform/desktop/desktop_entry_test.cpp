#include "platform/desktop/desktop_entry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using vorna::testing::ScopedEnv;
using vorna::testing::TempFolderTest;

TEST(DesktopEntryParse, ReadsOnlyTheDesktopEntryGroupWithItsRules) {
    struct Case {
        const char* what;
        std::string_view content;
        std::string_view locale;
        DesktopEntry expected;
    };
    const Case cases[] = {
        {"lines before the first group and in other groups are ignored",
         "Name=Before\n[Desktop Action new]\nName=Action\n[Desktop Entry]\n  Name = Viewer  \nType=Application\n"
         "Exec=viewer %U\n[Other]\nName=Later\n",
         "", DesktopEntry{.name = "Viewer", .exec = "viewer %U", .is_application = true}},
        {"comments, blank lines and lines without '=' are skipped; the last value wins",
         "[Desktop Entry]\n# Name=Comment\n\nName\nName=First\nName=Second\nIcon=a\nIcon=b\nGenericName=G\n", "",
         DesktopEntry{.name = "Second", .generic_name = "G", .icon = "b"}},
        {"Exec stays raw", "[Desktop Entry]\nExec=\"a b\" \\\\s %%\n", "",
         DesktopEntry{.exec = "\"a b\" \\\\s %%"}},
        {"a later Type of another value makes it no application",
         "[Desktop Entry]\nType=Application\nType=Link\n", "", DesktopEntry{}},
        {"Hidden and NoDisplay hide only with exactly true, and stay hidden",
         "[Desktop Entry]\nNoDisplay=True\nHidden=1\n", "", DesktopEntry{}},
        {"NoDisplay=true hides", "[Desktop Entry]\nNoDisplay=true\nNoDisplay=false\n", "",
         DesktopEntry{.hidden = true}},
        {"keys are case-sensitive", "[Desktop Entry]\nname=low\nNAME=up\n", "", DesktopEntry{}},
        {"the full locale beats the language, in either order",
         "[Desktop Entry]\nName[ko_KR]=전체\nName[ko]=언어\n", "ko_KR.UTF-8", DesktopEntry{.localized_name = "전체"}},
        {"the language first, then the full locale",
         "[Desktop Entry]\nName[ko]=언어\nName[ko-KR]=전체\n", "ko_KR.UTF-8@euro",
         DesktopEntry{.localized_name = "전체"}},
        {"the first value of the best priority wins",
         "[Desktop Entry]\nName[ko]=하나\nName[ko]=둘\n", "ko", DesktopEntry{.localized_name = "하나"}},
        {"no tag of another language is used", "[Desktop Entry]\nName[ko]=언어\nName[]=x\n", "de_DE",
         DesktopEntry{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_desktop_entry(c.content, c.locale), c.expected) << c.what;
    }
}

TEST(DesktopEntryExec, SplitsWithoutAShellAndDropsFieldCodes) {
    struct Case {
        std::string_view exec;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"sh -c \"echo a b\"", {"sh", "-c", "echo a b"}},
        {"%U", {}},
        {"  viewer\t--new %f  %%  \"\"  ", {"viewer", "--new"}},
        {"viewer --file=%f 100%%", {"viewer", "--file=%f", "100%"}},
        {"\"quo\\\"ted \\\\ \\$x\" out\\side", {"quo\"ted \\ $x", "out\\side"}},
        {"\"end\\", {"end"}},
        {"a\u00a0b\u3000c", {"a", "b", "c"}},
        {"\"unclosed quote kept together", {"unclosed quote kept together"}},
        {"`rm` $(x) ; |", {"`rm`", "$(x)", ";", "|"}},
        {"bad\xff byte \"\\\xfe\"", {"bad\xff", "byte", "\xfe"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_exec_line(c.exec), c.arguments) << c.exec;
}

TEST(DesktopEntryFolders, FollowTheXdgVariablesAndIgnoreRelativeEntries) {
    ScopedEnv env;
    env.set("HOME", "/home/u").set("XDG_DATA_HOME", std::nullopt).set("XDG_DATA_DIRS", std::nullopt);
    EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/home/u/.local/share", "/usr/local/share", "/usr/share",
                                                          "/var/lib/flatpak/exports/share"}));
    env.set("XDG_DATA_HOME", "").set("XDG_DATA_DIRS", "/a::relative/b:/c:/a");
    EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/a", "/c", "/a", "/var/lib/flatpak/exports/share"}));
    env.set("XDG_DATA_HOME", "/d").set("HOME", std::nullopt).set("XDG_DATA_DIRS", "/x\xff");
    EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/d", "/usr/local/share", "/usr/share",
                                                          "/var/lib/flatpak/exports/share"}));
}

TEST(DesktopEntryLocale, TakesTheFirstPreferredLocale) {
    ScopedEnv env;
    env.set("LANGUAGE", ":ko_KR:en").set("LC_ALL", "de_DE.UTF-8").set("LC_MESSAGES", std::nullopt).set("LANG", "C");
    EXPECT_EQ(preferred_locale(), "ko_KR");
    env.set("LANGUAGE", std::nullopt).set("LC_ALL", "");
    EXPECT_EQ(preferred_locale(), "C");
    env.set("LANG", std::nullopt);
    EXPECT_EQ(preferred_locale(), "");
}

class ApplicationListTest : public TempFolderTest {
protected:
    void SetUp() override {
        env_.set("XDG_DATA_HOME", (temp / "user").string())
            .set("XDG_DATA_DIRS", (temp / "system").string() + ":" + (temp / "more").string());
    }
    void write_app(const std::string& where, const std::string& file, const std::string& body) {
        temp.write_file(where + "/applications/" + file, "[Desktop Entry]\nType=Application\n" + body);
    }
    std::vector<std::string> listed_names(std::string_view locale = "") {
        std::vector<std::string> names;
        for (const auto& app : list_applications(locale)) names.push_back(app.name);
        return names;
    }
    ScopedEnv env_;
};

TEST_F(ApplicationListTest, ListsVisibleApplicationsFolderByFolderWithTheFirstFolderDeciding) {
    write_app("user", "org.example.Viewer.desktop", "NoDisplay=true\nName=Hidden viewer\nExec=viewer\n");
    write_app("system", "org.example.Viewer.desktop", "Name=Viewer\nExec=viewer\n");
    write_app("system", "b.desktop", "Name=Bee\nName[ko]=벌\nGenericName=Insect\nExec=bee %U\nIcon=bee\n");
    write_app("system", "a.desktop", "Name=Ant\n");                          // no Exec
    write_app("system", "c.desktop", "Name=Cat\nExec=cat\nType=Link\n");     // no application
    write_app("system", "d.desktop", "Exec=dog\n");                          // no Name
    write_app("system", "notes.txt", "Name=Text\nExec=x\n");
    write_app("system", "e.desktop", "Name=Eel\nTryExec=/no/such/program\nExec=eel\n");
    write_app("more", ".desktop", "Name=Only suffix\nExec=x\n");
    write_app("more", "b.desktop", "Name=Second bee\nExec=x\n");
    write_app("more", "x.desktop.desktop", "Name=Twice\nExec=x\n");
    temp.write_file("system/applications/bad.desktop", "[Desktop Entry]\nType=Application\nName=\xff\nExec=x\n");

    EXPECT_EQ(listed_names("ko_KR.UTF-8"), (std::vector<std::string>{"벌", "Eel", "Only suffix", "Twice"}));
    const auto apps = list_applications("ko");
    ASSERT_EQ(apps.size(), 4U);
    EXPECT_EQ(apps[0].path, (temp / "system/applications/b.desktop").string());
    EXPECT_EQ(apps[0].search_names, (std::vector<std::string>{"벌", "Bee", "Insect", "b"}));
    EXPECT_EQ(apps[0].icon, "bee");
    EXPECT_FALSE(apps[0].system);
    EXPECT_EQ(apps[2].search_names, (std::vector<std::string>{"Only suffix"}));
    EXPECT_EQ(apps[3].search_names, (std::vector<std::string>{"Twice", "x"}));
}

TEST_F(ApplicationListTest, AnOversizedDesktopFileIsSkipped) {
    write_app("system", "big.desktop", "Name=Big\nExec=big\n#" + std::string(desktop_file_limit, 'x') + "\n");
    write_app("system", "small.desktop", "Name=Small\nExec=small\n");
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"Small"}));
}

TEST_F(ApplicationListTest, LaunchingRunsTheExecLineWithoutFilesOrShell) {
    const auto record = temp / "arguments";
    const auto script = temp.write_file("bin/record", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out.tmp\"\n"
                                                       "mv \"$0.out.tmp\" \"" + record.string() + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    write_app("system", "rec.desktop",
              "Name=Recorder\nExec=\"" + script.string() + "\" --open %F \"a b; echo x\" 100%% $HOME\n");
    write_app("system", "empty.desktop", "Name=Empty\nExec=%u\n");

    const auto apps = list_applications("");
    ASSERT_EQ(apps.size(), 2U);
    EXPECT_EQ(launch_application(apps[0]).error().display_text(), "실행 명령이 없음");
    ASSERT_TRUE(launch_application(apps[1]).has_value());
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(vorna::testing::read_file(record), "--open\na b; echo x\n100%\n$HOME\n");

    AppEntry gone = apps[1];
    gone.path = (temp / "missing.desktop").string();
    EXPECT_TRUE(launch_application(gone).error().is_not_found());
}

} // namespace
} // namespace vorna::platform
