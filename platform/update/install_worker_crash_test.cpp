// The install worker killed at each line of its script in turn: the
// installation always holds a whole app, and the next start settles what
// the kill left, keeping the files the user added to the app folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/update/package_verification.h"
#include "core/update/update_records.h"
#include "platform/update/install_script.h"
#include "platform/update/install_worker.h"
#include "platform/update/update_folders.h"
#include "test_support/file_tree.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

using vorna::testing::tree_of;

// The tree without the user's own files.
std::map<std::string, std::string> app_part(std::map<std::string, std::string> tree) {
    tree.erase("notes");
    tree.erase("notes/user.txt");
    return tree;
}

// The script's line that holds `text` (the first such line).
int script_line_of(std::string_view text) {
    const std::string script = install_script_text();
    const std::size_t at = script.find(text);
    if (at == std::string::npos) return 0;
    return 1 + static_cast<int>(std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The temporaries of the profile's records, which no start reads.
std::vector<std::string> temporaries_in(const fs::path& profile) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(profile))
        if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    return names;
}

bool process_gone(pid_t pid) {
    const std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

class InstallWorkerCrash : public ::testing::TestWithParam<int> {
  protected:
    testing::TempFolder temp;
    testing::ScopedEnv env;
    fs::path install, stage, candidate, cache, profile;
    std::map<std::string, std::string> old_tree, new_tree;

    void SetUp() override {
        env.set("TMPDIR", temp.make_folder("tmp").string());
        env.set("VORNA_PROBE_LOG", (temp / "probe.log").string());
    }

    static void write_app(const fs::path& root, std::string_view mode, std::string_view content) {
        fs::create_directories(root / "bin");
        fs::create_directories(root / "share");
        fs::copy_file(VORNA_RELAUNCH_PROBE, root / "bin/vorna");
        std::ofstream(root / "share/app.txt") << content;
        std::ofstream(root / "bin/probe-mode") << mode;
    }

    // An old app with a file of the user's, its trusted list, and a new app
    // that confirms its start.
    void prepare() {
        fs::remove_all(temp / "apps");
        fs::remove_all(temp / "data");
        install = temp / "apps/vorna";
        fs::create_directories(install.parent_path());
        stage = *create_unique_dir(install.parent_path(), ".vorna-update-");
        candidate = stage / "vorna-2.0.0-linux-x64";
        cache = *create_unique_dir(temp / "tmp", "vorna-update-");
        profile = temp.make_folder("data");
        write_app(install, "confirm old", "old");
        std::ofstream(profile / "installed-files.sha256")
            << file_list_header(41, install) << "\n" << *core::digest_manifest(install);
        old_tree = tree_of(install);
        fs::create_directories(install / "notes");
        std::ofstream(install / "notes/user.txt") << "user";
        write_app(candidate, "confirm new", "new");
        new_tree = tree_of(candidate);
        std::ofstream(cache / "candidate-files.sha256")
            << file_list_header(42, install) << "\n" << *core::digest_manifest(candidate);
    }

    // The real script under bash, whose trap runs before each command: it
    // notes the line, or ends the shell with SIGKILL on the given line's first
    // command. The shell's pid goes to a file first.
    std::vector<std::string> shell(const std::string& trap) const {
        return {"/bin/bash", "-c",
                "printf '%s' $$ >'" + (temp / "worker.pid").string() + "'; trap '" + trap +
                    "' DEBUG; set -T; . \"$0\" \"$@\""};
    }

    // Hands the plan over for a program that ends right after; then waits
    // for the worker's end.
    void run(std::vector<std::string> interpreter) {
        fs::remove(temp / "worker.pid");
        auto program = ChildProcess::start({.argv = {"sleep", "600"}});
        ASSERT_TRUE(program);
        InstallPlan plan{.pid = program->pid(),
                         .install = install,
                         .stage = stage,
                         .candidate = candidate,
                         .profile = profile,
                         .version = "2.0.0",
                         .channel = "production",
                         .executable = "bin/vorna",
                         .trusted = profile / "installed-files.sha256",
                         .candidate_list = cache / "candidate-files.sha256",
                         .trusted_header = file_list_header(41, install),
                         .cache = cache,
                         .shell = std::move(interpreter)};
        const auto launched = plan.launch();
        program->kill_and_reap();
        // A worker that died before the go-ahead moved nothing: its caller drops the files.
        if (!launched) discard_pending_files({.stage = stage, .cache = cache});
        ASSERT_TRUE(testing::eventually([&] { return fs::exists(temp / "worker.pid"); }));
        const pid_t worker = std::stoi(testing::read_file(temp / "worker.pid"));
        ASSERT_TRUE(testing::eventually([&] { return process_gone(worker); }));
    }

    // A kill at the given line of the script, then the next start.
    void kill_at_line_then_start_again(int line) {
        prepare();
        run(shell("[ \"$LINENO\" = " + std::to_string(line) + " ] && kill -9 $$"));
        next_start();
    }

    // The next start: it takes up what the worker left, then ends.
    void next_start() {
        auto program = ChildProcess::start({.argv = {"sleep", "600"}});
        ASSERT_TRUE(program);
        const auto resumed = resume_interrupted_install(profile, install, program->pid());
        program->kill_and_reap();
        ASSERT_TRUE(resumed) << resumed.error();
        if (*resumed)
            ASSERT_TRUE(testing::eventually([&] { return !fs::exists(profile / install_record_file); }));
    }
};

// The lines are shared out among a few cases, so that they run beside each
// other: each kill is a whole install and a next start.
constexpr int line_shares = 4;

TEST_P(InstallWorkerCrash, AKillAtAnyLineLeavesAWholeAppAndTheNextStartKeepsTheUsersFiles) {
    // Which lines run, from one whole install.
    prepare();
    const fs::path lines = temp / "lines";
    run(shell("printf \"%s\\n\" \"$LINENO\" >>'" + lines.string() + "'"));
    ASSERT_EQ(testing::read_file(install / "share/app.txt"), "new");
    std::set<int> executed;
    std::istringstream text(testing::read_file(lines));
    for (int line = 0; text >> line;) executed.insert(line);
    ASSERT_GT(executed.size(), 50u);

    for (const int line : executed) {
        if (line % line_shares != GetParam()) continue;
        SCOPED_TRACE("killed at line " + std::to_string(line));
        prepare();
        run(shell("[ \"$LINENO\" = " + std::to_string(line) + " ] && kill -9 $$"));
        const auto killed = app_part(tree_of(install));
        EXPECT_TRUE(killed == old_tree || killed == new_tree) << "a whole app at the installation";

        next_start();
        const auto settled = tree_of(install);
        EXPECT_TRUE(app_part(settled) == old_tree || app_part(settled) == new_tree);
        EXPECT_EQ(testing::read_file(install / "notes/user.txt"), "user") << "the user's file is in the app folder";
        EXPECT_FALSE(fs::exists(stage)) << "nothing of the install is left beside it";
        EXPECT_FALSE(fs::exists(profile / install_record_file));
        EXPECT_EQ(temporaries_in(profile), std::vector<std::string>{});
        const auto result = core::take_update_result(profile, "production");
        if (app_part(settled) == new_tree)
            EXPECT_TRUE(result && result->phase == core::UpdateResultPhase::installed && result->version == "2.0.0")
                << "a new app in place is told of";
        if (::testing::Test::HasFailure()) break;
    }
}

// The new app has confirmed its start and the worker is killed before its
// result is in place: the next start writes it, and no temporary is left.
class InstallWorkerKill : public InstallWorkerCrash {};

TEST_F(InstallWorkerKill, BeforeTheResultIsWrittenLeavesItToTheNextStart) {
    const struct {
        const char* where;
        std::string_view line;
    } points[] = {
        {"after the confirmation is noted", "write_result installed\nfinish_install\nexit 0"},
        {"between the result's temporary and its rename", "} >\"$result_tmp\" && mv -f"},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.where);
        const int line = script_line_of(point.line);
        ASSERT_GT(line, 0);
        kill_at_line_then_start_again(line);
        EXPECT_EQ(app_part(tree_of(install)), new_tree);
        EXPECT_EQ(temporaries_in(profile), std::vector<std::string>{});
        const auto result = core::take_update_result(profile, "production");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->phase, core::UpdateResultPhase::installed);
        EXPECT_EQ(result->version, "2.0.0");
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, InstallWorkerCrash, ::testing::Range(0, line_shares));

} // namespace
} // namespace vorna::platform
