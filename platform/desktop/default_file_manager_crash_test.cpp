// A registration killed with SIGKILL just before any of its file changes,
// then a fresh start: the desktop ends either fully registered or fully as it
// was, as the desktop itself (xdg-mime) reads it, never with the program's id
// pointing at a missing entry. The undo at start is killed at each of its
// steps too, and the start after that finishes it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/settings/file_manager_record.h"
#include "core/settings/mimeapps.h"
#include "platform/desktop/default_file_manager.h"
#include "testing/desktop_home.h"

namespace vorna::platform {
namespace {

namespace stdfs = std::filesystem;
using testing::DesktopHome;

const std::string original = "# the user's own\n[Default Applications]\ntext/plain=editor.desktop\n"
                             "inode/directory=org.other.Files.desktop;\n\n[Added Associations]\n"
                             "inode/directory=org.other.Files.desktop;\n";

using Operation = std::function<void(const FileManagerPlaces&)>;

void enable(const FileManagerPlaces& places) { (void)enable_default_file_manager(places); }
void start(const FileManagerPlaces& places) { (void)undo_interrupted_file_manager_change(places); }

// How many changes the operation makes on the home as it stands.
int count_changes(const DesktopHome& home, const Operation& operation) {
    int changes = 0;
    FileManagerPlaces places = home.places();
    places.before_change = [&] { ++changes; };
    operation(places);
    return changes;
}

// Runs the operation in a child process killed just before its n-th change.
void run_killed_at(const DesktopHome& home, const Operation& operation, int step) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int changes = 0;
        FileManagerPlaces places = home.places();
        places.before_change = [&] {
            if (++changes == step) ::raise(SIGKILL);
        };
        operation(places);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Right after a kill: the folder default names the program only while its
// entry is there.
void expect_no_dangling_id(const DesktopHome& home) {
    const auto current = core::mimeapps_find_line(testing::read_file(home.mimeapps()), "inode/directory");
    if (core::desktop_ids_equal(current, std::string(testing::own_dev_id))) {
        EXPECT_TRUE(stdfs::is_regular_file(home.entry()));
    }
}

// Fully registered, or fully as before.
void expect_whole(const DesktopHome& home, bool registered) {
    const auto state = core::load_file_manager_state(home.record());
    ASSERT_TRUE(state);
    const std::string mimeapps = testing::read_file(home.mimeapps());
    if (registered) {
        ASSERT_TRUE(state->record);
        EXPECT_EQ(state->record->stage, core::FileManagerStage::active);
        EXPECT_EQ(state->record->slots.at(0).previous, "org.other.Files.desktop;");
        EXPECT_EQ(core::mimeapps_find_line(mimeapps, "inode/directory"), testing::own_dev_id);
        EXPECT_TRUE(stdfs::is_regular_file(home.entry()));
        EXPECT_EQ(home.xdg_default(), testing::own_dev_id);
    } else {
        EXPECT_EQ(state->record, std::nullopt);
        EXPECT_EQ(mimeapps, original);
        EXPECT_FALSE(stdfs::exists(home.entry()));
        EXPECT_EQ(home.xdg_default(), testing::other_handler);
    }
}

TEST(DefaultFileManagerCrash, AnEnableKilledAtAnyStepIsUndoneAtTheNextStart) {
    int total = 0;
    {
        testing::TempFolder root;
        DesktopHome home(root.path());
        home.write_mimeapps(original);
        total = count_changes(home, enable);
        expect_whole(home, true);
    }
    ASSERT_GT(total, 0);
    ::testing::Test::RecordProperty("kill_points", total);
    for (int step = 1; step <= total; ++step) {
        SCOPED_TRACE("enable killed at step " + std::to_string(step));
        testing::TempFolder root;
        DesktopHome home(root.path());
        home.write_mimeapps(original);
        run_killed_at(home, enable, step);
        expect_no_dangling_id(home);
        start(home.places());
        expect_whole(home, false);
        // A later enable works from what the undo left.
        ASSERT_TRUE(enable_default_file_manager(home.places()));
        expect_whole(home, true);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(DefaultFileManagerCrash, AnUndoKilledAtAnyStepIsFinishedAtTheStartAfter) {
    // The enable is killed just before its last change, the record turning
    // active: the desktop is fully changed, the record still "applying".
    int enable_total = 0;
    {
        testing::TempFolder root;
        DesktopHome home(root.path());
        home.write_mimeapps(original);
        enable_total = count_changes(home, enable);
    }
    const auto killed_before_active = [&](const DesktopHome& home) {
        home.write_mimeapps(original);
        run_killed_at(home, enable, enable_total);
    };
    int total = 0;
    {
        testing::TempFolder root;
        DesktopHome home(root.path());
        killed_before_active(home);
        ASSERT_EQ(core::mimeapps_find_line(testing::read_file(home.mimeapps()), "inode/directory"),
                  testing::own_dev_id);
        total = count_changes(home, start);
        expect_whole(home, false);
    }
    ASSERT_GT(total, 0);
    for (int step = 1; step <= total; ++step) {
        SCOPED_TRACE("undo killed at step " + std::to_string(step));
        testing::TempFolder root;
        DesktopHome home(root.path());
        killed_before_active(home);
        run_killed_at(home, start, step);
        expect_no_dangling_id(home);
        start(home.places());
        expect_whole(home, false);
        if (::testing::Test::HasFailure()) return;
    }
}

} // namespace
} // namespace vorna::platform
