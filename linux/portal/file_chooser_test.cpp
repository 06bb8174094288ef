#include "linux/portal/file_chooser.h"

#include <gtest/gtest.h>

#include "linux/platform/platform.h"
#include "testing/dbus_services.h"
#include "testing/fake_portal.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::FakeFileChooser;
using Paths = std::vector<std::filesystem::path>;

constexpr const char* unavailable = "Couldn't open file picker due to missing xdg-desktop-portal implementation.";

TEST(ParentWindowTextTest, X11IdsInHexWaylandHandlesAndNone) {
    EXPECT_EQ(parent_window_text(X11WindowIdentifier{0x1a00003}), "x11:1a00003");
    EXPECT_EQ(parent_window_text(WaylandWindowIdentifier{"abc-1"}), "wayland:abc-1");
    EXPECT_EQ(parent_window_text(std::nullopt), "");
}

// The dialogs of a headless platform (no window, so no parent) against the
// fake chooser on a private session bus.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(buses.ok()); }

    // Runs `script` on the platform's main loop.
    void run(std::function<kelv::Task<void>(LinuxPlatform&)> script) {
        LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
        vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> { co_await script(platform); });
    }
    static kelv::Task<kelv::PathsResult> open(LinuxPlatform& platform, kelv::PathPromptOptions options) {
        auto receiver = platform.prompt_for_paths(std::move(options));
        auto answer = co_await receiver;
        co_return answer ? std::move(*answer) : std::unexpected(kelv::Error{"no answer", {}});
    }
    static kelv::Task<kelv::NewPathResult> save(LinuxPlatform& platform, std::filesystem::path folder,
                                                std::optional<std::string> name) {
        auto receiver = platform.prompt_for_new_path(std::move(folder), std::move(name));
        auto answer = co_await receiver;
        co_return answer ? std::move(*answer) : std::unexpected(kelv::Error{"no answer", {}});
    }

    vorna::testing::PrivateBuses buses;
};

TEST_F(FileDialogTest, TheOpenDialogsTitleAndOptionsFollowTheFlagsAndLocalFilesComeBackInOrder) {
    FakeFileChooser chooser;
    struct Case {
        kelv::PathPromptOptions options;
        const char* title;
        FakeFileChooser::Answer answer;
        std::optional<Paths> paths;
    };
    const Case cases[] = {
        {{.files = true, .directories = false, .multiple = true, .prompt = std::nullopt},
         "Open File",
         {0, {"file:///tmp/a.txt", "file:///tmp/b%20c.txt"}},
         Paths{"/tmp/a.txt", "/tmp/b c.txt"}},
        // A web address is left out; the files flag changes nothing.
        {{.files = false, .directories = true, .multiple = false, .prompt = "Pick"},
         "Open Folder",
         {0, {"https://example.com/x", "file:///srv/data"}},
         Paths{"/srv/data"}},
        // Cancelled, or ended another way: no selection, no failure.
        {{.files = true, .directories = true, .multiple = false, .prompt = std::nullopt}, "Open Folder", {1, {}},
         std::nullopt},
        {{.files = true, .directories = false, .multiple = false, .prompt = std::nullopt}, "Open File", {2, {}},
         std::nullopt},
    };
    std::vector<kelv::PathsResult> results;
    for (const Case& c : cases) {
        chooser.answer_next(c.answer);
    }
    run([&](LinuxPlatform& platform) -> kelv::Task<void> {
        for (const Case& c : cases) {
            results.push_back(co_await open(platform, c.options));
        }
    });
    const auto calls = chooser.calls(std::size(cases));
    ASSERT_EQ(calls.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto& call = calls[i];
        SCOPED_TRACE(c.title + std::to_string(i));
        EXPECT_EQ(call.method, "OpenFile");
        EXPECT_EQ(call.parent, "");
        EXPECT_EQ(call.title, c.title);
        EXPECT_EQ(call.option<bool>("directory"), c.options.directories);
        EXPECT_EQ(call.option<bool>("multiple"), c.options.multiple);
        EXPECT_EQ(call.option<std::string>("accept_label"), c.options.prompt);
        EXPECT_TRUE(call.option<std::string>("handle_token"));
        EXPECT_EQ(call.options.size(), c.options.prompt ? 4u : 3u);
        ASSERT_TRUE(results.at(i)) << results[i].error().chain();
        EXPECT_EQ(*results[i], c.paths);
    }
}

TEST_F(FileDialogTest, TheSaveDialogSendsTheFolderAsBytesWithANulAndTakesTheFirstLocalUri) {
    FakeFileChooser chooser;
    struct Case {
        std::filesystem::path folder;
        std::optional<std::string> name;
        FakeFileChooser::Answer answer;
        std::optional<std::filesystem::path> path;
    };
    const Case cases[] = {
        {"/home/u/docs", "report.txt", {0, {"file:///home/u/docs/report%201.txt", "file:///x"}},
         "/home/u/docs/report 1.txt"},
        {"/home/u", std::nullopt, {0, {}}, std::nullopt},
        {"/home/u", std::nullopt, {0, {"sftp://host/file"}}, std::nullopt},
        {"/home/u", "a", {1, {"file:///ignored"}}, std::nullopt},
        // A folder the portal cannot be told: the dialog starts where it likes.
        {std::filesystem::path(std::string("/tmp/bad\0name", 13)), std::nullopt, {0, {"file:///tmp/out"}}, "/tmp/out"},
    };
    for (const Case& c : cases) {
        chooser.answer_next(c.answer);
    }
    std::vector<kelv::NewPathResult> results;
    run([&](LinuxPlatform& platform) -> kelv::Task<void> {
        for (const Case& c : cases) {
            results.push_back(co_await save(platform, c.folder, c.name));
        }
    });
    const auto calls = chooser.calls(std::size(cases));
    ASSERT_EQ(calls.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto& call = calls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(call.method, "SaveFile");
        EXPECT_EQ(call.title, "Save File");
        EXPECT_EQ(call.option<std::string>("current_name"), c.name);
        const std::string& folder = c.folder.native();
        if (folder.find('\0') == std::string::npos) {
            std::vector<std::uint8_t> bytes(folder.begin(), folder.end());
            bytes.push_back(0);
            EXPECT_EQ(call.option<std::vector<std::uint8_t>>("current_folder"), bytes);
        } else {
            EXPECT_FALSE(call.has("current_folder"));
        }
        for (const char* never : {"modal", "filters", "current_filter", "choices", "current_file"}) {
            EXPECT_FALSE(call.has(never)) << never;
        }
        ASSERT_TRUE(results.at(i)) << results[i].error().chain();
        EXPECT_EQ(*results[i], c.path);
    }
}

TEST_F(FileDialogTest, APendingDialogHoldsUpNeitherTheMainLoopNorTheNextDialog) {
    FakeFileChooser chooser;
    chooser.answer_next({0, {"file:///first"}});
    // The second request gets no answer (the user keeps the dialog open); the third does.
    std::optional<kelv::PathsResult> first;
    std::optional<kelv::PathsResult> third;
    bool second_answered = false;
    run([&](LinuxPlatform& platform) -> kelv::Task<void> {
        first = co_await open(platform, {});
        auto second = platform.prompt_for_paths({});
        EXPECT_TRUE(co_await vorna::testing::wait_for(platform.foreground_executor(),
                                                      [&] { return chooser.calls().size() == 2; }));
        chooser.answer_next({0, {"file:///third"}});
        third = co_await open(platform, {});
        second_answered = second.try_recv().has_value();
    });
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, Paths{"/first"});
    ASSERT_TRUE(third && *third);
    EXPECT_EQ(**third, Paths{"/third"});
    EXPECT_FALSE(second_answered);
}

TEST_F(FileDialogTest, WithoutAChooserFrontEndBothDialogsAnswerTheUnavailableText) {
    // First no portal at all, then a portal that offers only its settings.
    for (bool settings_only : {false, true}) {
        std::optional<vorna::testing::FakeSettingsPortal> settings;
        if (settings_only) {
            settings.emplace(vorna::testing::FakeSettingsPortal::Values{});
        }
        std::optional<kelv::PathsResult> opened;
        std::optional<kelv::NewPathResult> saved;
        run([&](LinuxPlatform& platform) -> kelv::Task<void> {
            opened = co_await open(platform, {});
            saved = co_await save(platform, "/tmp", "x");
        });
        SCOPED_TRACE(settings_only);
        ASSERT_TRUE(opened && saved);
        ASSERT_FALSE(*opened);
        EXPECT_EQ(opened->error().chain(), unavailable);
        ASSERT_FALSE(*saved);
        EXPECT_EQ(saved->error().chain(), unavailable);
    }
}

} // namespace
} // namespace kelv::linux_platform
