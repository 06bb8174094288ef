#include "platform/update/relaunch_handoff.h"

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

const std::string token(48, 'a');

TEST(RelaunchHandoff, WaitVariableAndRecord) {
    EXPECT_EQ(parse_wait_pid(" 123 "), 123u);
    EXPECT_EQ(parse_wait_pid("+7"), 7u);
    for (const char* bad : {"abc", "-1", "+", "", "4294967296"}) EXPECT_EQ(parse_wait_pid(bad), std::nullopt) << bad;

    testing::ScopedEnv env;
    env.set("VORNA_UPDATE_MARKER", "/tmp/vorna-update-1/restarted").set("VORNA_UPDATE_TOKEN", std::nullopt);
    env.set("VORNA_UPDATE_WAIT_PID", "abc");
    EXPECT_EQ(take_update_handoff(), std::nullopt) << "a marker without a token";
    EXPECT_EQ(std::getenv("VORNA_UPDATE_MARKER"), nullptr) << "removed all the same";
    EXPECT_EQ(std::getenv("VORNA_UPDATE_WAIT_PID"), nullptr);

    // The own process id skips the wait; a process that is gone ends it at once.
    env.set("VORNA_UPDATE_MARKER", "/m").set("VORNA_UPDATE_TOKEN", token);
    env.set("VORNA_UPDATE_WAIT_PID", std::to_string(::getpid()));
    EXPECT_EQ(take_update_handoff(), (StartupConfirmation{"/m", token}));
    env.set("VORNA_UPDATE_TOKEN", token).set("VORNA_UPDATE_WAIT_PID", "4294967295");
    EXPECT_EQ(take_update_handoff(), std::nullopt);
    EXPECT_EQ(std::getenv("VORNA_UPDATE_TOKEN"), nullptr);
}

TEST(RelaunchHandoff, ConfirmationChecksTheTokenAndTheMarkersPlace) {
    testing::TempFolder temp;
    testing::ScopedEnv env;
    env.set("TMPDIR", temp.path().string());
    const auto folder = temp.make_folder("vorna-update-");
    temp.make_folder("x/vorna-update-1");
    std::filesystem::create_directory_symlink(temp.path(), temp / "link");
    temp.make_folder("vorna-update-2");
    struct Case {
        std::string marker, token;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {(folder / "restarted").string(), std::string(47, 'a'), "토큰 형식"},
        {(folder / "restarted").string(), std::string(49, 'A'), "토큰 형식"},
        {(folder / "restarted").string(), std::string(47, 'a') + "g", "토큰 형식"},
        {"restarted", token, "폴더 없음"},
        {(temp / "x/vorna-update-1/restarted").string(), token, "표식 위치"},
        {(folder / "restarted.txt").string(), token, "표식 위치"},
        {(temp / "vorna-updat/restarted").string(), token, "표식 위치"},
        {(folder / "restarted").string(), token, std::nullopt},
        {(temp / "link/vorna-update-2/restarted").string(), std::string(48, 'F'), std::nullopt},
        {(folder / "restarted").string(), token, std::string(base::OsError::os(EEXIST).display_text())},
    };
    for (const Case& c : cases) {
        const auto result = confirm_update_startup({c.marker, c.token});
        if (c.error)
            EXPECT_EQ(result, std::unexpected(*c.error)) << c.marker;
        else
            EXPECT_TRUE(result) << c.marker << ": " << result.error();
    }
    EXPECT_EQ(testing::read_file(folder / "restarted"), token) << "the token and nothing else";
    env.set("TMPDIR", std::nullopt);
    EXPECT_EQ(confirm_update_startup({"/tmp/x/vorna-update-1/restarted", token}), std::unexpected(std::string("표식 위치")));

    keep_update_handoff(StartupConfirmation{"/m", token});
    EXPECT_TRUE(take_kept_update_handoff());
    EXPECT_FALSE(take_kept_update_handoff()) << "taken once";
}

} // namespace
} // namespace vorna::platform
