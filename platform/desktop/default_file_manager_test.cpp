#include "platform/desktop/default_file_manager.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/settings/file_manager_record.h"
#include "core/settings/mimeapps.h"
#include "core/store/json_store.h"
#include "platform/desktop/desktop_entry.h"
#include "test_support/scoped_env.h"
#include "testing/desktop_home.h"

namespace vorna::platform {
namespace {

namespace stdfs = std::filesystem;
using testing::DesktopHome;
using testing::other_handler;
using testing::own_dev_id;
using testing::read_file;
using testing::wait_for_file;

core::FileManagerState record_of(const DesktopHome& home) {
    auto state = core::load_file_manager_state(home.record());
    EXPECT_TRUE(state) << state.error().display_text();
    return state.value_or(core::FileManagerState{});
}

std::string text_of(const std::expected<void, base::OsError>& result) {
    return result ? "ok" : result.error().display_text();
}

class DefaultFileManager : public testing::TempFolderTest {
protected:
    void SetUp() override { env.set("VORNA_LOG", (temp / "instance.log").string()); }
    std::string log() const { return read_file(temp / "instance.log"); }
    testing::ScopedEnv env;
};

TEST_F(DefaultFileManager, RegisterThenRestoreLeavesMimeappsAsItWas) {
    const struct {
        std::string_view name;
        std::string_view original;
        std::optional<std::string> previous;
    } cases[] = {
        {"default among comments and groups",
         "# kept\n[Added Associations]\ninode/directory=org.other.Files.desktop;\n\n[Default Applications]\n"
         "text/plain=editor.desktop\ninode/directory=org.other.Files.desktop;\n# after\n\n[Removed Associations]\n"
         "image/png=viewer.desktop;\n",
         "org.other.Files.desktop;"},
        {"several ids, the first not installed",
         "[Default Applications]\ninode/directory=gone.desktop;org.other.Files.desktop;\n",
         "gone.desktop;org.other.Files.desktop;"},
        {"no folder default in the group", "[Default Applications]\ntext/plain=editor.desktop\n\n[Other]\nk=v\n",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        DesktopHome home(root.path());
        home.write_mimeapps(c.original);
        ASSERT_EQ(home.xdg_default(), other_handler);

        ASSERT_EQ(text_of(enable_default_file_manager(home.places())), "ok");
        EXPECT_EQ(home.xdg_default(), own_dev_id);
        EXPECT_EQ(core::mimeapps_find_line(read_file(home.mimeapps()), "inode/directory"), own_dev_id);
        EXPECT_EQ(record_of(home), (core::FileManagerState{
                                       true, core::FileManagerRecord{core::FileManagerStage::active,
                                                                     {{"inode/directory", c.previous,
                                                                       std::string(own_dev_id)}}}}));
        EXPECT_EQ(read_file(home.entry()), "[Desktop Entry]\nType=Application\nName=Vorna Dev\nNoDisplay=true\n"
                                           "MimeType=inode/directory;\nTryExec=" +
                                               home.program().string() + "\nExec=" + home.program().string() +
                                               " %f\n");

        ASSERT_EQ(text_of(restore_default_file_manager(home.places())), "ok");
        EXPECT_EQ(read_file(home.mimeapps()), c.original);
        EXPECT_EQ(home.xdg_default(), other_handler);
        EXPECT_FALSE(stdfs::exists(home.entry()));
        EXPECT_EQ(record_of(home), (core::FileManagerState{true, std::nullopt}));
    }
    EXPECT_NE(log().find("[instance] file manager: enabled\n"), std::string::npos);
}

// Without the group or the file, registering adds them; taking the entry out
// again leaves the group header, which means the same to every reader.
TEST_F(DefaultFileManager, RegisteringMakesTheFileAndItsGroupWhenMissing) {
    const struct {
        std::optional<std::string_view> original;
        std::string_view registered;
        std::string_view restored;
    } cases[] = {
        {std::nullopt, "[Default Applications]\ninode/directory=vorna-dev-folders.desktop\n",
         "[Default Applications]\n"},
        {"[Added Associations]\nx=y", "[Added Associations]\nx=y\n\n[Default Applications]\n"
                                      "inode/directory=vorna-dev-folders.desktop\n",
         "[Added Associations]\nx=y\n\n[Default Applications]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original.value_or("(no file)"));
        testing::TempFolder root;
        DesktopHome home(root.path());
        if (c.original) home.write_mimeapps(*c.original);
        ASSERT_EQ(text_of(enable_default_file_manager(home.places())), "ok");
        EXPECT_EQ(read_file(home.mimeapps()), c.registered);
        EXPECT_EQ(home.xdg_default(), own_dev_id);
        ASSERT_EQ(text_of(restore_default_file_manager(home.places())), "ok");
        EXPECT_EQ(read_file(home.mimeapps()), c.restored);
        EXPECT_EQ(record_of(home).record, std::nullopt);
    }
}

TEST_F(DefaultFileManager, ASecondEnableChangesNothing) {
    DesktopHome home(temp / "desktop");
    home.write_mimeapps("[Default Applications]\ninode/directory=org.other.Files.desktop\n");
    ASSERT_EQ(text_of(enable_default_file_manager(home.places())), "ok");
    int changes = 0;
    auto places = home.places();
    places.before_change = [&] { ++changes; };
    EXPECT_EQ(text_of(enable_default_file_manager(places)), "ok");
    EXPECT_EQ(changes, 0);

    // Once the user picked another default, enabling takes over again and
    // remembers that one.
    home.write_mimeapps("[Default Applications]\ninode/directory=chosen.desktop\n");
    EXPECT_EQ(text_of(enable_default_file_manager(places)), "ok");
    EXPECT_GT(changes, 0);
    EXPECT_EQ(record_of(home).record->slots.at(0).previous, "chosen.desktop");
}

// When the program already is the default, what stood there before comes
// from the record of the earlier registration, or is none without one; an
// undo then removes the entry rather than writing the program's id back.
TEST_F(DefaultFileManager, AlreadyTheDefaultKeepsTheEarlierPrevious) {
    const struct {
        std::optional<core::FileManagerRecord> earlier;
        std::optional<std::string> previous;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {core::FileManagerRecord{core::FileManagerStage::applying,
                                 {{"inode/directory", "org.other.Files.desktop;", std::string(own_dev_id)}}},
         "org.other.Files.desktop;"},
    };
    for (const auto& c : cases) {
        testing::TempFolder root;
        DesktopHome home(root.path());
        home.write_mimeapps("[Default Applications]\ninode/directory=vorna-dev-folders.desktop\n");
        if (c.earlier) {
            ASSERT_TRUE(core::save_file_manager_state(home.record(), {false, c.earlier}));
        }
        ASSERT_EQ(text_of(enable_default_file_manager(home.places())), "ok");
        EXPECT_EQ(record_of(home).record->slots.at(0).previous, c.previous);
        ASSERT_EQ(text_of(restore_default_file_manager(home.places())), "ok");
        EXPECT_EQ(core::mimeapps_find_line(read_file(home.mimeapps()), "inode/directory"), c.previous);
    }
}

TEST_F(DefaultFileManager, AFailedWriteUndoesWhatWasDone) {
    const std::string original = "[Default Applications]\ninode/directory=org.other.Files.desktop;\n";
    const struct {
        std::string_view name;
        std::function<void(const DesktopHome&)> block;
    } cases[] = {
        {"desktop entry", [](const DesktopHome& home) { DesktopHome::write(home.root() / "data/applications", "x"); }},
        {"mimeapps.list",
         [](const DesktopHome& home) {
             stdfs::create_directories(home.root() / "config" / (".mimeapps.list.vorna-" + std::to_string(::getpid())) /
                                       "full");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        DesktopHome home(root.path());
        home.write_mimeapps(original);
        c.block(home);
        const auto enabled = enable_default_file_manager(home.places());
        ASSERT_FALSE(enabled);
        EXPECT_NE(log().find("[instance] file manager: enable failed, restoring: " + enabled.error().display_text()),
                  std::string::npos);
        EXPECT_EQ(read_file(home.mimeapps()), original);
        EXPECT_EQ(home.xdg_default(), other_handler);
        EXPECT_FALSE(stdfs::is_regular_file(home.entry()));
        EXPECT_EQ(record_of(home), (core::FileManagerState{true, std::nullopt}));
    }
}

// Another window holding the record's lock past the store's wait stops the
// enable before anything on the desktop changed.
TEST_F(DefaultFileManager, ABusyRecordChangesNothing) {
    DesktopHome home(temp / "desktop");
    const std::string original = "[Default Applications]\ninode/directory=org.other.Files.desktop\n";
    home.write_mimeapps(original);
    auto held = core::lock_json_file(home.record());
    ASSERT_TRUE(held);
    EXPECT_EQ(text_of(enable_default_file_manager(home.places())), "다른 창이 이 파일을 쓰는 중입니다");
    EXPECT_EQ(read_file(home.mimeapps()), original);
    EXPECT_FALSE(stdfs::exists(home.entry()));
    EXPECT_FALSE(stdfs::exists(home.record()));
}

TEST_F(DefaultFileManager, AnUndoLeavesANewerChoiceAlone) {
    DesktopHome home(temp / "desktop");
    home.write_mimeapps("[Default Applications]\ninode/directory=org.other.Files.desktop\n");
    ASSERT_EQ(text_of(enable_default_file_manager(home.places())), "ok");
    const std::string chosen = "[Default Applications]\ninode/directory=chosen.desktop\n";
    home.write_mimeapps(chosen);
    stdfs::remove(home.entry()); // gone already: neither a failure nor a log line

    ASSERT_EQ(text_of(restore_default_file_manager(home.places())), "ok");
    EXPECT_EQ(read_file(home.mimeapps()), chosen);
    EXPECT_EQ(record_of(home).record, std::nullopt);
    EXPECT_EQ(log().find("desktop file not removed"), std::string::npos);
}

// mimeapps.list is the user's own file: a link there, or a file that is not
// text, stops the enable before anything is written.
TEST_F(DefaultFileManager, RefusesAMimeappsListItCannotEditInPlace) {
    const std::string outside = "[Default Applications]\ninode/directory=org.other.Files.desktop\n";
    const struct {
        std::string_view name;
        std::function<void(const DesktopHome&)> plant;
        std::string_view error;
    } cases[] = {
        {"link",
         [&](const DesktopHome& home) {
             DesktopHome::write(home.root() / "elsewhere/mimeapps.list", outside);
             stdfs::create_directories(home.mimeapps().parent_path());
             stdfs::create_symlink(home.root() / "elsewhere/mimeapps.list", home.mimeapps());
         },
         "설정 폴더 없음"},
        {"dangling link",
         [](const DesktopHome& home) {
             stdfs::create_directories(home.mimeapps().parent_path());
             stdfs::create_symlink(home.root() / "elsewhere/mimeapps.list", home.mimeapps());
         },
         "설정 폴더 없음"},
        {"not UTF-8", [](const DesktopHome& home) { home.write_mimeapps("[Default Applications]\n\xff\n"); },
         "stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        DesktopHome home(root.path());
        c.plant(home);
        EXPECT_EQ(text_of(enable_default_file_manager(home.places())), c.error);
        EXPECT_FALSE(stdfs::exists(home.record()));
        EXPECT_FALSE(stdfs::exists(home.entry()));
        if (stdfs::exists(home.root() / "elsewhere/mimeapps.list")) {
            EXPECT_EQ(read_file(home.root() / "elsewhere/mimeapps.list"), outside);
        }
    }
}

TEST_F(DefaultFileManager, AvailableOnlyInAPlainRunWithAUsableProgram) {
    DesktopHome home(temp / "desktop");
    const struct {
        std::string_view name;
        std::function<void(FileManagerPlaces&)> change;
        bool available;
    } cases[] = {
        {"plain", [](FileManagerPlaces&) {}, true},
        {"isolated", [](FileManagerPlaces& p) { p.isolated = true; }, false},
        {"no data folder", [](FileManagerPlaces& p) { p.record.reset(); }, false},
        {"no config folder", [](FileManagerPlaces& p) { p.mimeapps.reset(); }, false},
        {"no applications folder", [](FileManagerPlaces& p) { p.applications.reset(); }, false},
        {"no program", [](FileManagerPlaces& p) { p.executable = p.executable->parent_path() / "missing"; }, false},
        {"dollar sign in the program's path",
         [&](FileManagerPlaces& p) {
             p.executable = home.root() / "a$b/vorna-explorer";
             DesktopHome::write(*p.executable, "");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileManagerPlaces places = home.places();
        c.change(places);
        EXPECT_EQ(file_manager_registration_available(places), c.available);
        if (!c.available) {
            EXPECT_EQ(text_of(enable_default_file_manager(places)), "이 실행에서는 기본 파일 관리자를 바꿀 수 없음");
        }
    }
    EXPECT_FALSE(stdfs::exists(home.record()));
}

TEST_F(DefaultFileManager, PlacesFollowTheEnvironment) {
    const std::string home = (temp / "home").string();
    const struct {
        std::optional<std::string> data_dir, ui_script, home_var, config_home, data_home;
        std::optional<std::string> mimeapps, applications;
        bool isolated;
    } cases[] = {
        {std::nullopt, std::nullopt, home, "/cfg", "/dat", "/cfg/mimeapps.list", "/dat/applications", false},
        {std::nullopt, std::nullopt, home, "cfg", "", home + "/.config/mimeapps.list",
         home + "/.local/share/applications", false},
        {std::nullopt, std::nullopt, std::nullopt, "cfg", std::nullopt, std::nullopt, std::nullopt, false},
        {"", std::nullopt, home, std::nullopt, std::nullopt, home + "/.config/mimeapps.list",
         home + "/.local/share/applications", true},
        {std::nullopt, "scenario.json", home, std::nullopt, std::nullopt, home + "/.config/mimeapps.list",
         home + "/.local/share/applications", true},
    };
    for (const auto& c : cases) {
        testing::ScopedEnv scoped;
        scoped.set("VORNA_DATA_DIR", c.data_dir)
            .set("VORNA_UI_SCRIPT", c.ui_script)
            .set("HOME", c.home_var)
            .set("XDG_CONFIG_HOME", c.config_home)
            .set("XDG_DATA_HOME", c.data_home);
        const FileManagerPlaces places = file_manager_places();
        const auto text = [](const std::optional<stdfs::path>& p) {
            return p ? std::optional<std::string>(p->string()) : std::nullopt;
        };
        EXPECT_EQ(text(places.mimeapps), c.mimeapps);
        EXPECT_EQ(text(places.applications), c.applications);
        EXPECT_EQ(places.isolated, c.isolated);
        if (!c.mimeapps) {
            EXPECT_FALSE(file_manager_registration_available(places));
        }
    }
}

TEST_F(DefaultFileManager, OffersOnceAndMarksTheQuestionKeepingTheRecord) {
    DesktopHome home(temp / "desktop");
    EXPECT_TRUE(should_offer_file_manager(home.places()));
    ASSERT_EQ(text_of(mark_file_manager_asked(home.places())), "ok");
    EXPECT_FALSE(should_offer_file_manager(home.places()));
    EXPECT_EQ(record_of(home), (core::FileManagerState{true, std::nullopt}));

    const core::FileManagerState registered{
        false, core::FileManagerRecord{core::FileManagerStage::active, {{"inode/directory", std::nullopt, "x"}}}};
    ASSERT_TRUE(core::save_file_manager_state(home.record(), registered));
    EXPECT_FALSE(should_offer_file_manager(home.places()));
    ASSERT_EQ(text_of(mark_file_manager_asked(home.places())), "ok");
    EXPECT_EQ(record_of(home).record, registered.record);

    DesktopHome::write(home.record(), "{");
    EXPECT_FALSE(should_offer_file_manager(home.places()));
    EXPECT_NE(text_of(mark_file_manager_asked(home.places())), "ok");
    EXPECT_EQ(read_file(home.record()), "{");
    FileManagerPlaces no_data = home.places();
    no_data.record.reset();
    EXPECT_EQ(text_of(mark_file_manager_asked(no_data)), "데이터 폴더 없음");
}

// The registered entry starts the program itself, wherever it lies: a space
// does not split its path, and a "%" there is not taken for a field code,
// which would start whatever program lies at the path without it.
TEST_F(DefaultFileManager, TheRegisteredEntryStartsTheProgram) {
    for (const std::string_view folder : {"bin", "two words", "50%off", "100%d one"}) {
        SCOPED_TRACE(folder);
        testing::TempFolder root;
        DesktopHome home(root.path(), folder);
        std::string misread(folder);
        for (auto at = misread.find('%'); at != std::string::npos; at = misread.find('%')) misread.erase(at, 2);
        if (misread != folder) DesktopHome(root.path(), misread); // the wrong program, ready to be started
        ASSERT_EQ(text_of(enable_default_file_manager(home.places())), "ok");

        ASSERT_EQ(text_of(launch_application(AppEntry{.path = home.entry().string()})), "ok");
        EXPECT_EQ(wait_for_file(home.started_file()), home.program().string() + "\n");

        // The desktop's own launcher hands it the folder to open. It refuses
        // an entry whose program path holds "%" (it looks the program up
        // before it reads the field codes), which starts nothing wrong either.
        stdfs::remove(home.started_file());
        const auto opened = testing::run_child({"gio", "launch", home.entry().string(), root.path().string()});
        if (opened.exit_code != 0 && misread != folder) continue;
        ASSERT_EQ(opened.exit_code, 0) << opened.err;
        EXPECT_EQ(wait_for_file(home.started_file()), home.program().string() + "\n" + root.path().string() + "\n");
    }
}

TEST(WriteViaTemporary, ReplacesTheFileAndLeavesNoTemporary) {
    testing::TempFolder temp;
    const stdfs::path target = temp / "new/folder/file.txt";
    ASSERT_TRUE(write_file_via_temporary(target, "one"));
    ASSERT_TRUE(write_file_via_temporary(target, "two"));
    EXPECT_EQ(read_file(target), "two");
    // A link planted under the temporary name is replaced, never written through.
    const stdfs::path temporary = temp / ("new/folder/.file.txt.vorna-" + std::to_string(::getpid()));
    DesktopHome::write(temp / "victim", "kept");
    stdfs::create_symlink(temp / "victim", temporary);
    ASSERT_TRUE(write_file_via_temporary(target, "three"));
    EXPECT_EQ(read_file(target), "three");
    EXPECT_EQ(read_file(temp / "victim"), "kept");
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(temporary)));
}

} // namespace
} // namespace vorna::platform
