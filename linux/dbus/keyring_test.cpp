#include "linux/dbus/keyring.h"

#include <gtest/gtest.h>

#include "linux/platform/platform.h"
#include "test_support/child_process.h"
#include "testing/dbus_services.h"
#include "testing/keyring_daemon.h"

namespace kelv::linux_platform {
namespace {

using vorna::testing::run_child;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// One bus and keyring daemon for the whole suite: the keyring client keeps the
// process's session bus connection once it has made one, so that bus must
// outlive every test that uses it.
class KeyringTest : public ::testing::Test {
protected:
    struct Shared {
        vorna::testing::PrivateBuses buses;
        std::optional<vorna::testing::KeyringDaemon> daemon;
    };
    static std::unique_ptr<Shared>& shared() {
        static std::unique_ptr<Shared> instance;
        return instance;
    }
    static void SetUpTestSuite() {
        shared() = std::make_unique<Shared>();
        if (shared()->buses.ok()) {
            shared()->daemon.emplace();
        }
    }
    static void TearDownTestSuite() { shared().reset(); }
    void SetUp() override { ASSERT_TRUE(shared()->daemon && shared()->daemon->ready()); }

    // Items of the URL as another program sees them: one "[path]" line each.
    static int items_of(const std::string& url) {
        const auto listed = run_child({"secret-tool", "search", "--all", "url", url});
        int count = 0;
        for (std::size_t at = listed.out.find("\n["); at != std::string::npos; at = listed.out.find("\n[", at + 1)) {
            ++count;
        }
        return count + (listed.out.starts_with("[") ? 1 : 0);
    }
    // An item written by another program, with its own label and attributes.
    static void store_foreign(const std::string& label, std::vector<std::string> attributes) {
        std::vector<std::string> argv = {"secret-tool", "store", "--label=" + label};
        argv.insert(argv.end(), attributes.begin(), attributes.end());
        const auto stored = run_child(argv, {.input = "foreign secret"});
        ASSERT_EQ(stored.exit_code, 0) << stored.err;
    }
};

TEST_F(KeyringTest, OneItemPerUrlAndUserThroughThePlatformTasks) {
    const std::string url = "https://example.com/repo";
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        auto never = co_await platform.read_credentials(url);
        EXPECT_TRUE(never && !*never) << (never ? "" : never.error().message);

        EXPECT_TRUE(co_await platform.write_credentials(url, "alice", bytes_of("first")));
        EXPECT_TRUE(co_await platform.write_credentials(url, "alice", bytes_of("second")));
        EXPECT_EQ(items_of(url), 1);
        auto read = co_await platform.read_credentials(url);
        EXPECT_TRUE(read && *read && **read == (kelv::Credentials{"alice", bytes_of("second")}));

        EXPECT_TRUE(co_await platform.write_credentials(url, "bob", bytes_of("third")));
        EXPECT_EQ(items_of(url), 2);
        auto either = co_await platform.read_credentials(url);
        EXPECT_TRUE(either && *either && ((*either)->username == "alice" || (*either)->username == "bob"));

        EXPECT_TRUE(co_await platform.delete_credentials(url));
        EXPECT_EQ(items_of(url), 1);
        EXPECT_TRUE(co_await platform.delete_credentials(url));
        EXPECT_EQ(items_of(url), 0);
        // Nothing left to delete is no failure.
        EXPECT_TRUE(co_await platform.delete_credentials(url));
    });
}

TEST_F(KeyringTest, PasswordsRoundTripByteForByte) {
    Bytes every_byte;
    for (int b = 0; b < 256; ++b) {
        every_byte.push_back(static_cast<std::uint8_t>(b));
    }
    const Bytes cases[] = {every_byte, {}, {0xff, 0xfe, 0x00, 0xc3}};
    for (const auto& password : cases) {
        ASSERT_TRUE(write_keyring_credentials("https://bytes", "user", password));
        auto read = read_keyring_credentials("https://bytes");
        ASSERT_TRUE(read && *read);
        EXPECT_EQ((*read)->password, password);
    }
}

TEST_F(KeyringTest, ItemsOfOtherProgramsAreLeftAloneAndOursWithoutUserNameFail) {
    store_foreign("another-app", {"url", "https://shared", "username", "eve"});
    auto read = read_keyring_credentials("https://shared");
    EXPECT_TRUE(read && !*read);
    EXPECT_TRUE(delete_keyring_credentials("https://shared"));
    EXPECT_EQ(items_of("https://shared"), 1);

    store_foreign(std::string(credential_label), {"url", "https://incomplete"});
    auto incomplete = read_keyring_credentials("https://incomplete");
    ASSERT_FALSE(incomplete);
    EXPECT_EQ(incomplete.error().message, "Cannot find username in stored credentials");
}

// In a process of its own (re-executed), whose keyring client has not yet met
// the shared bus above.
TEST(KeyringUnavailableDeathTest, WithoutASecretServiceEveryCallFailsWithTheClientsText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            {
                vorna::testing::PrivateBuses buses; // a bus, but nothing owns the Secret Service name
                auto read = read_keyring_credentials("https://x");
                ok = ok && buses.ok() && !read && !read.error().message.empty();
                ok = ok && !write_keyring_credentials("https://x", "u", bytes_of("secret"));
                ok = ok && !delete_keyring_credentials("https://x");
            }
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kelv::linux_platform
