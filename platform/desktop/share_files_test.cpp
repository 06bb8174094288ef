#include "platform/desktop/share_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;

TEST(ShareCheck, RefusesWhatCannotBeReadAndListsEachPathOnce) {
    TempFolder temp;
    const std::string file = temp.write_file("a.txt", "abc").string();
    const std::string folder = temp.make_folder("sub").string();
    const std::string missing = (temp / "gone").string();
    const std::string under_file = (temp / "a.txt/inside").string();
    const ShareCheck check = share_check(Strings{file, missing, folder, file, under_file}, core::UiLanguage::English);
    ASSERT_EQ(check.shareable.size(), 2U);
    EXPECT_EQ(check.shareable[0].path, file);
    EXPECT_EQ(check.shareable[0].size, 3U);
    EXPECT_FALSE(check.shareable[0].is_folder);
    EXPECT_EQ(check.shareable[1].name, "sub");
    EXPECT_TRUE(check.shareable[1].is_folder);
    ASSERT_EQ(check.refusals.size(), 2U);
    EXPECT_EQ(check.refusals[0].path, missing);
    EXPECT_EQ(check.refusals[0].message, "The item could not be found.");
    EXPECT_EQ(check.refusals[1].message, "The item could not be found.")
        << "a path through a file does not exist either";
}

// The start-up sweep of earlier runs' share folders runs on a worker and may
// still be going when the program exits; it must find this run's list of
// share folders whole and keep them: the exit handler below runs after the
// list's destructor would have, lets the sweep go on and waits for it. Run in
// a fresh process of this binary, so that the handler is registered before
// the list first exists.
TEST(ShareFoldersAtExit, ASweepOutlivingMainKeepsThisRunsShares) {
    if (std::getenv("VORNA_TEST_SHARE_EXIT") != nullptr) {
        static auto* go_on = new std::promise<void>;
        static auto* thread = new std::thread;
        std::atexit([] {
            go_on->set_value();
            thread->join();
        });
        const auto made = make_share_folder();
        ASSERT_TRUE(made);
        *thread = std::thread([released = go_on->get_future(), share = *made] {
            released.wait();
            remove_stale_share_folders();
            // Printed, since a failed expectation this late reaches no report.
            std::printf("share kept: %s\n", std::filesystem::exists(share) ? "yes" : "no");
            std::fflush(stdout);
        });
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const TempFolder temp;
    const auto tmp = temp.make_folder("tmp");
    const auto child = vorna::testing::run_child(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=ShareFoldersAtExit.*"},
        {.extra_environment = {"VORNA_TEST_SHARE_EXIT=1", "TMPDIR=" + tmp.string()}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("share kept: yes"), std::string::npos) << child.out << child.err;
}

} // namespace
} // namespace vorna::platform
