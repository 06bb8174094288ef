#include "platform/update/install_worker.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>

#include "core/update/package_verification.h"
#include "platform/update/update_folders.h"
#include "test_support/child_process.h"
#include "test_support/file_tree.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using vorna::testing::tree_of;

bool is_stamped(const std::string& name) {
    return name.size() > 16 && name[8] == '-' && name[15] == '-' &&
           std::all_of(name.begin(), name.begin() + 8, ::isdigit) &&
           std::all_of(name.begin() + 16, name.end(), ::isdigit);
}

bool process_gone(pid_t pid) {
    const std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}


// A real installation, a candidate beside it and a private cache, with the
// relaunch probe as both apps' main executable; "the program" is a child
// the test ends once the worker is handed over.
class InstallWorker : public ::testing::Test {
  protected:
    testing::TempFolder temp;
    testing::ScopedEnv env;
    fs::path install, stage, candidate, cache, profile, probe_log;

    void SetUp() override {
        env.set("TMPDIR", temp.make_folder("tmp").string());
        probe_log = temp / "probe.log";
        env.set("VORNA_PROBE_LOG", probe_log.string());
        set_paths(temp / "apps/vorna");
    }

    void set_paths(const fs::path& installation) {
        install = installation;
        fs::create_directories(install.parent_path());
        stage = *create_unique_dir(install.parent_path(), ".vorna-update-");
        candidate = stage / "vorna-2.0.0-linux-x64";
        cache = *create_unique_dir(temp / "tmp", "vorna-update-");
        profile = temp.make_folder("data");
    }

    static void write_app(const fs::path& root, std::string_view mode,
                          const std::map<std::string, std::string>& files) {
        fs::create_directories(root / "bin");
        fs::copy_file(VORNA_RELAUNCH_PROBE, root / "bin/vorna");
        for (const auto& [path, content] : files) {
            fs::create_directories((root / path).parent_path());
            std::ofstream(root / path) << content;
        }
        std::ofstream(root / "bin/probe-mode") << mode;
    }

    void write_old(const std::map<std::string, std::string>& files = {{"share/app.txt", "old"}}) {
        write_app(install, "confirm old", files);
    }
    void write_new(std::string_view mode, const std::map<std::string, std::string>& files = {{"share/app.txt", "new"}}) {
        write_app(candidate, std::string(mode) + " new", files);
    }

    // The profile's trusted list of the old app, with the header of the
    // running build in this installation (or another header).
    void write_trusted(std::uint64_t build = 41) {
        const std::string manifest = *core::digest_manifest(install);
        std::ofstream(profile / "installed-files.sha256") << file_list_header(build, install) << "\n" << manifest;
    }
    void write_candidate_list() {
        std::ofstream(cache / "candidate-files.sha256")
            << file_list_header(42, install) << "\n" << *core::digest_manifest(candidate);
    }

    InstallPlan plan(WorkerLimits limits = {}) const {
        return {.install = install,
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
                .limits = limits};
    }

    // Hands the plan to the worker for a program that ends right after.
    std::expected<void, std::string> hand_over(InstallPlan p) {
        auto program = ChildProcess::start({.argv = {"sleep", "600"}});
        if (!program) return std::unexpected(program.error().display_text());
        p.pid = program->pid();
        auto launched = p.launch();
        token = p.token;
        program->kill_and_reap();
        return launched;
    }

    // A folder of the tools the worker uses, linked from the system's, with
    // attr and without getfattr or perl: the attribute tool's second choice,
    // and two moves where no swap in one step can be had.
    fs::path plain_tools() {
        const fs::path tools = temp / "tools";
        if (fs::exists(tools)) return tools;
        fs::create_directories(tools);
        for (const char* tool : {"sh", "sed", "cat", "awk", "mv", "rm", "mkdir", "cp", "cmp", "grep", "sha256sum", "cut",
                                 "date", "dirname", "find", "rmdir", "ln", "wc", "sleep", "readlink", "ps", "attr", "ls"})
            fs::create_symlink(fs::path("/usr/bin") / tool, tools / tool);
        return tools;
    }

    bool worker_done() const { return testing::eventually([&] { return !fs::exists(cache); }); }
    std::string result() const { return testing::read_file(profile / "update-result.json"); }
    std::string log() const { return testing::read_file(probe_log); }
    bool logged(std::string_view line) const {
        return testing::eventually([&] { return log().find(line) != std::string::npos; });
    }

    std::string token;
};

TEST_F(InstallWorker, TheHandshakeWritesThePlanAndTheConfirmedSwapInstallsTheNewApp) {
    write_old();
    write_new("confirm");
    write_trusted();
    write_candidate_list();
    const std::string list = testing::read_file(cache / "candidate-files.sha256");
    const fs::path cache_folder = cache;

    InstallPlan p = plan();
    auto program = ChildProcess::start({.argv = {"sleep", "600"}});
    ASSERT_TRUE(program);
    p.pid = program->pid();
    ASSERT_TRUE(p.launch());
    EXPECT_EQ(p.token.size(), 48u);
    const std::string expected_plan =
        R"({"pid":)" + std::to_string(p.pid) + R"(,"install":")" + install.string() + R"(","stage":")" +
        stage.string() + R"(","candidate":")" + candidate.string() + R"(","profile":")" + profile.string() +
        R"(","token":")" + p.token + R"(","version":"2.0.0","channel":"production","executable":"bin/vorna","trusted":")" +
        (profile / "installed-files.sha256").string() + R"(","candidateList":")" +
        (cache / "candidate-files.sha256").string() + R"(","trustedHeader":"# vorna-files build=41 install=)" +
        install.string() + R"("})";
    EXPECT_EQ(testing::read_file(cache / "install.json"), expected_plan);
    EXPECT_EQ(testing::read_file(cache / "apply"), p.token);
    EXPECT_EQ(testing::read_file(cache / "waiting"), p.token);
    EXPECT_TRUE(fs::exists(install / "share/app.txt")) << "nothing moves while the program runs";
    program->kill_and_reap();

    ASSERT_TRUE(worker_done());
    EXPECT_EQ(result(), R"({"phase":"installed","version":"2.0.0","channel":"production"})");
    EXPECT_EQ(testing::read_file(install / "share/app.txt"), "new");
    EXPECT_FALSE(fs::exists(stage));
    EXPECT_FALSE(fs::exists(cache_folder));
    EXPECT_EQ(testing::read_file(profile / "installed-files.sha256"), list) << "the new app's list is trusted now";
    const std::string started = log();
    EXPECT_EQ(started.rfind("new confirm marker=1 wait=- pid=", 0), 0u) << started;
    EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), 1) << "started once";
}

TEST_F(InstallWorker, ANewVersionThatDoesNotConfirmIsRolledBackAndTheOldOneRestarted) {
    struct Case {
        std::string mode;
        unsigned confirm_rounds;
    };
    // A hanging one is killed once the confirmation wait is over.
    for (const Case& c : {Case{"exit", 225}, Case{"hang", 10}}) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(temp / "apps");
        fs::remove_all(profile);
        fs::remove(probe_log);
        set_paths(temp / "apps/vorna");
        write_old();
        fs::create_directory(install / "share/empty");
        ::chmod((install / "share/app.txt").c_str(), 0640);
        write_new(c.mode);
        const auto before = tree_of(install);

        ASSERT_TRUE(hand_over(plan({.confirm_rounds = c.confirm_rounds})));
        ASSERT_TRUE(logged("old confirm marker=0")) << log();
        ASSERT_TRUE(worker_done());
        EXPECT_EQ(result(), R"({"phase":"rolledBack","version":"2.0.0","channel":"production","detail":"Updated Vorna failed to start."})");
        EXPECT_EQ(tree_of(install), before) << "the old installation is back as it was";
        EXPECT_FALSE(fs::exists(stage));
        // A busy machine may end the wait before a hanging version has even said it started.
        const std::string started = log();
        const bool new_started = started.starts_with("new " + c.mode + " marker=1 wait=- pid=");
        EXPECT_TRUE(new_started || c.mode == "hang") << started;
        if (new_started)
            EXPECT_TRUE(process_gone(std::stoi(started.substr(started.find("pid=") + 4)))) << "the new version does not linger";
    }
}

TEST_F(InstallWorker, ARollBackThatCannotRestoreLeavesTheOldAppInTheStage) {
    env.set("PATH", plain_tools().string());
    write_old();
    write_new("exit");
    fs::create_directory(stage / "failed");
    ASSERT_TRUE(hand_over(plan()));
    ASSERT_TRUE(testing::eventually([&] { return result().find("restoreFailed") != std::string::npos; }));
    EXPECT_EQ(result(), R"({"phase":"restoreFailed","version":"2.0.0","channel":"production","detail":"Updated Vorna failed to start."})");
    EXPECT_EQ(testing::read_file(stage / "previous/share/app.txt"), "old");
    EXPECT_EQ(testing::read_file(install / "share/app.txt"), "new") << "the failed app could not be moved aside";
}

TEST_F(InstallWorker, AnotherProcessOfTheInstallationStopsTheSwap) {
    // Names a pattern would read otherwise: the installation's path is taken
    // literally, so a window of "v[o]rna" is found and one of "vorna" beside
    // it is not.
    struct Case {
        std::string installation, window_folder;
        bool stops;
    };
    for (const Case& c : {Case{"vorna", "vorna", true}, Case{"v[o]rna", "v[o]rna", true},
                          Case{"vo\\rna*?", "vo\\rna*?", true}, Case{"v[o]rna", "vorna", false},
                          Case{"vorna", "vorna-old", false}}) {
        SCOPED_TRACE(c.installation + " with a window in " + c.window_folder);
        fs::remove_all(temp / "apps");
        fs::remove_all(profile);
        set_paths(temp / "apps" / c.installation);
        write_old();
        write_new("confirm");
        const fs::path window_program = temp / "apps" / c.window_folder / "bin/vorna-explorer";
        fs::create_directories(window_program.parent_path());
        fs::copy_file("/bin/sleep", window_program);
        auto window = ChildProcess::start({.argv = {window_program.string(), "600"}});
        ASSERT_TRUE(window);
        const auto before = tree_of(install);
        ASSERT_TRUE(hand_over(plan({.others_rounds = 3})));
        ASSERT_TRUE(worker_done());
        if (c.stops) {
            EXPECT_EQ(result(), R"({"phase":"rolledBack","version":"2.0.0","channel":"production","detail":"Other Vorna windows did not close."})");
            EXPECT_EQ(tree_of(install), before);
        } else {
            EXPECT_EQ(result(), R"({"phase":"installed","version":"2.0.0","channel":"production"})");
        }
        window->kill_and_reap();
    }
}

TEST_F(InstallWorker, WithoutTheGoAheadTheWorkerEndsAndTouchesNothing) {
    write_old();
    write_new("confirm");
    InstallPlan p = plan({.apply_rounds = 5});
    p.pid = ::getpid();
    p.token = new_token();
    std::ofstream(cache / "install.sh") << install_script_text(p.limits);
    std::vector<std::string> variables = {"VORNA_PLAN_PID=" + std::to_string(p.pid),
                                          "VORNA_PLAN_INSTALL=" + install.string(),
                                          "VORNA_PLAN_STAGE=" + stage.string(),
                                          "VORNA_PLAN_CANDIDATE=" + candidate.string(),
                                          "VORNA_PLAN_PROFILE=" + profile.string(),
                                          "VORNA_PLAN_TOKEN=" + p.token,
                                          "VORNA_PLAN_EXECUTABLE=bin/vorna"};
    const auto before = tree_of(temp.path());
    const auto run = testing::run_child({"/bin/sh", (cache / "install.sh").string(), (cache / "install.json").string()},
                                        {.extra_environment = variables});
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    auto after = tree_of(temp.path());
    after.erase((cache / "waiting").lexically_relative(temp.path()).string());
    EXPECT_EQ(after, before);
}

TEST_F(InstallWorker, PlanValuesAreOnlyEverValues) {
    // Quotes, expansions and command substitutions in the paths and texts.
    const std::string odd = R"(v "a" 'b' $HOME `touch hit-1` $(touch hit-2); touch hit-3 \ x)";
    set_paths(temp / ("apps/" + odd + " vorna"));
    write_old();
    write_new("confirm");
    write_trusted();
    write_candidate_list();
    InstallPlan p = plan();
    p.version = odd;
    p.channel = "production\"; echo $(id)";
    ASSERT_TRUE(hand_over(p));
    ASSERT_TRUE(worker_done());
    EXPECT_EQ(testing::read_file(install / "share/app.txt"), "new");
    const std::string expected = R"x({"phase":"installed","version":"v \"a\" 'b' $HOME `touch hit-1` $(touch hit-2); touch hit-3 \\ x","channel":"production\"; echo $(id)"})x";
    EXPECT_EQ(result(), expected);
    for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("hit-")) << entry.path();
}

TEST_F(InstallWorker, TheNextStartDropsARecordOfAnotherInstallationAndTouchesNothing) {
    write_old();
    write_new("confirm");
    const auto before = tree_of(temp.path());
    std::ofstream(profile / install_record_file)
        << R"({"pid":1,"install":"/elsewhere/vorna","stage":")" << stage.string() << R"(","candidate":")"
        << candidate.string() << R"(","profile":")" << profile.string()
        << R"(","token":"t","version":"2.0.0","channel":"production","executable":"bin/vorna","trusted":"",)"
        << R"("candidateList":"","trustedHeader":"","cache":")" << cache.string() << R"("})";
    EXPECT_EQ(resume_interrupted_install(profile, install, ::getpid()), false);
    EXPECT_FALSE(fs::exists(profile / install_record_file));
    auto after = tree_of(temp.path());
    EXPECT_EQ(after, before);
}

// The files the user put into the old installation, after a confirmed swap.
class KeptUserFiles : public InstallWorker {
  protected:
    fs::path base() const { return install.parent_path() / ("." + install.filename().string() + ".user-files"); }
    void swap() {
        ASSERT_TRUE(hand_over(plan()));
        ASSERT_TRUE(worker_done());
        ASSERT_EQ(result(), R"({"phase":"installed","version":"2.0.0","channel":"production"})");
    }
    static void tag(const fs::path& path) { ASSERT_EQ(::setxattr(path.c_str(), "user.tag", "blue", 4, 0), 0); }
    static bool tagged(const fs::path& path) { return ::getxattr(path.c_str(), "user.tag", nullptr, 0) == 4; }
};

TEST_F(KeptUserFiles, UserFilesAreCarriedInOrKeptAndAppFilesGo) {
    // With getfattr, and with only attr to read the attributes.
    const fs::path tools = plain_tools();
    for (const bool getfattr : {true, false}) {
        SCOPED_TRACE(getfattr ? "getfattr" : "attr");
        fs::remove_all(temp / "apps");
        fs::remove_all(profile);
        set_paths(temp / "apps/vorna");
        testing::ScopedEnv path;
        if (!getfattr) path.set("PATH", tools.string());
        write_old({{"share/app.txt", "old"},
                   {"share/same.txt", "same"},
                   {"share/changed.txt", "orig"},
                   {"share/tagged.txt", "tag"},
                   {"share/old-only.txt", "gone"}});
        write_trusted();
        std::ofstream(install / "share/changed.txt") << "mine";
        fs::create_directories(install / "notes");
        std::ofstream(install / "notes/user.txt") << "user";
        fs::create_directories(install / "cache/empty");
        tag(install / "share/tagged.txt");
        write_new("confirm", {{"share/app.txt", "new"},
                              {"share/same.txt", "same"},
                              {"share/changed.txt", "next"},
                              {"share/tagged.txt", "tag"}});
        write_candidate_list();
        // What an earlier swap kept: app files go, the user's stay.
        const fs::path earlier = base() / "20250101-000000-7";
        fs::create_directories(earlier / "share");
        std::ofstream(earlier / "share/same.txt") << "same";
        std::ofstream(earlier / "share/mine.txt") << "x";
        fs::create_directories(base() / "not-stamped");
        std::ofstream(base() / "not-stamped/same.txt") << "same";
        std::ofstream(profile / "update-kept.json") << R"({"files":900,"bytes":1})";

        swap();
        EXPECT_EQ(testing::read_file(install / "notes/user.txt"), "user") << "carried into the new app";
        EXPECT_TRUE(fs::is_directory(install / "cache/empty"));
        EXPECT_EQ(testing::read_file(install / "share/changed.txt"), "next");
        EXPECT_FALSE(fs::exists(install / "share/old-only.txt"));
        const fs::path kept = base() / [&] {
            std::string name;
            for (const auto& entry : fs::directory_iterator(base()))
                if (is_stamped(entry.path().filename().string()) && !entry.path().filename().string().starts_with("2025"))
                    name = entry.path().filename().string();
            return name;
        }();
        EXPECT_EQ(testing::read_file(kept / "share/changed.txt"), "mine");
        EXPECT_EQ(testing::read_file(kept / "share/tagged.txt"), "tag");
        EXPECT_TRUE(tagged(kept / "share/tagged.txt")) << "kept with its attribute";
        std::vector<std::string> kept_files;
        for (const auto& entry : fs::recursive_directory_iterator(kept))
            if (!entry.is_directory()) kept_files.push_back(entry.path().lexically_relative(kept).string());
        std::sort(kept_files.begin(), kept_files.end());
        EXPECT_EQ(kept_files, (std::vector<std::string>{"share/changed.txt", "share/tagged.txt"}));
        EXPECT_FALSE(fs::exists(earlier / "share/same.txt")) << "a known app file left from before";
        EXPECT_EQ(testing::read_file(earlier / "share/mine.txt"), "x");
        EXPECT_TRUE(fs::exists(base() / "not-stamped/same.txt"));
        EXPECT_FALSE(fs::exists(profile / "update-kept.json"));
    }
}

TEST_F(KeptUserFiles, AnAppBundleTakesNothingAndAListOfAnotherBuildIsIgnored) {
    struct Case {
        std::string name;
        std::uint64_t listed_build;
        bool user_file_carried, old_app_file_carried;
    };
    for (const Case& c : {Case{"Vorna.app", 41, false, false}, Case{"vorna", 40, true, true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp / "apps");
        fs::remove_all(profile);
        set_paths(temp / "apps" / c.name);
        write_old({{"share/app.txt", "old"}, {"share/old-only.txt", "gone"}});
        write_trusted(c.listed_build);
        fs::create_directories(install / "notes");
        std::ofstream(install / "notes/user.txt") << "user";
        write_new("confirm");
        write_candidate_list();
        swap();
        EXPECT_EQ(fs::exists(install / "notes/user.txt"), c.user_file_carried);
        EXPECT_EQ(fs::exists(install / "share/old-only.txt"), c.old_app_file_carried);
        bool kept_user_file = false;
        for (const auto& entry : fs::recursive_directory_iterator(base()))
            kept_user_file = kept_user_file || entry.path().filename() == "user.txt";
        EXPECT_NE(kept_user_file, c.user_file_carried);
    }
}

TEST_F(KeptUserFiles, WhenTheFilesCannotBeKeptTheOldAppStaysInTheStage) {
    write_old();
    write_trusted();
    fs::create_directories(install / "notes");
    std::ofstream(install / "notes/user.txt") << "user";
    write_new("confirm");
    write_candidate_list();
    const std::string list = testing::read_file(cache / "candidate-files.sha256");
    std::ofstream(base()) << "not a folder";
    swap();
    EXPECT_EQ(testing::read_file(install / "share/app.txt"), "new");
    EXPECT_EQ(testing::read_file(stage / "previous/notes/user.txt"), "user") << "nothing of the old app is lost";
    EXPECT_EQ(testing::read_file(profile / "installed-files.sha256"), list);
}

TEST_F(KeptUserFiles, ManyKeptFilesAreRecordedForTheUser) {
    struct Case {
        int files;
        std::uint64_t big_file;
        std::string record;
    };
    for (const Case& c : {Case{501, 0, R"({"files":501,"bytes":501})"}, Case{500, 0, ""},
                          Case{1, 536870913, R"({"files":1,"bytes":536870913})"}}) {
        SCOPED_TRACE(c.files);
        fs::remove_all(temp / "apps");
        fs::remove_all(profile);
        set_paths(temp / "apps/vorna");
        write_old();
        write_trusted();
        write_new("confirm");
        const fs::path earlier = base() / "20250101-000000-7";
        fs::create_directories(earlier);
        for (int i = 0; i < c.files; ++i) std::ofstream(earlier / std::to_string(i)) << (c.big_file ? "" : "x");
        if (c.big_file) fs::resize_file(earlier / "0", c.big_file);
        std::ofstream(profile / "update-kept.json") << "{}";
        swap();
        EXPECT_EQ(testing::read_file(profile / "update-kept.json"), c.record);
    }
}

} // namespace
} // namespace vorna::platform
