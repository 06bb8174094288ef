#include "platform/app_env/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/app_env/data_folder.h"
#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolderTest;

constexpr uid_t nobody = 65534;

// Messages a listener received, for the test thread to wait on.
struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<InstanceMessage> messages;

    SingleInstanceListener::Handler handler() {
        return [this](InstanceMessage message) {
            std::lock_guard lock(mutex);
            messages.push_back(std::move(message));
            changed.notify_all();
        };
    }
    std::optional<InstanceMessage> wait_first(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, limit, [&] { return !messages.empty(); })) return std::nullopt;
        return messages.front();
    }
};

Primary take_primary(const fs::path& folder, const std::optional<fs::path>& data) {
    auto outcome = acquire_single_instance(folder, InstanceRole::explorer, data, "first");
    if (!std::holds_alternative<Primary>(outcome)) ADD_FAILURE() << "not the primary instance";
    return std::get<Primary>(std::move(outcome));
}

std::string self_path() { return running_executable().value_or("").string(); }

TEST(InstanceHash, NamesFollowTheDataFolder) {
    EXPECT_EQ(instance_hash(std::nullopt), "cbf29ce48422");
    EXPECT_EQ(instance_hash(fs::path("/home/u/.local/share/vorna/launcher")),
              instance_hash(fs::path("/home/u/.local/share/vorna/launcher/")));
    EXPECT_NE(instance_hash(fs::path("/tmp/run1")), instance_hash(fs::path("/tmp/run2")));
    EXPECT_EQ(instance_hash(fs::path("/tmp/run1")).size(), 12u);
    EXPECT_EQ(instance_name(InstanceRole::panel, std::nullopt), "panel-cbf29ce48422");
}

TEST(SingleInstanceDir, IsPerUserInTheTemporaryFolder) {
    testing::ScopedEnv env;
    env.set("TMPDIR", std::nullopt);
    EXPECT_EQ(single_instance_dir(), fs::path("/tmp/vorna-single-" + std::to_string(::getuid())));
    env.set("TMPDIR", "/var/t");
    EXPECT_EQ(single_instance_dir(), fs::path("/var/t/vorna-single-" + std::to_string(::getuid())));
}

// The first and second launch are processes of this binary: the first serves
// until it has one request, the second forwards its own and exits 0.
TEST(SingleInstanceChild, Serve) {
    const char* folder = std::getenv("VORNA_TEST_INSTANCE_FOLDER");
    if (!folder) GTEST_SKIP() << "runs as a child of SingleInstance.SecondLaunchForwardsItsRequest";
    auto outcome = acquire_single_instance(folder, InstanceRole::explorer, data_folder(), "open:/first");
    ASSERT_TRUE(std::holds_alternative<Primary>(outcome));
    Inbox inbox;
    SingleInstanceListener listener(std::move(std::get<Primary>(outcome).listener), inbox.handler());
    auto message = inbox.wait_first(20s);
    ASSERT_TRUE(message);
    std::printf("received payload=%s\n", message->payload.value_or("(none)").c_str());
}

TEST(SingleInstanceChild, Launch) {
    const char* folder = std::getenv("VORNA_TEST_INSTANCE_FOLDER");
    const char* request = std::getenv("VORNA_TEST_INSTANCE_REQUEST");
    if (!folder || !request) GTEST_SKIP() << "runs as a child of SingleInstance.SecondLaunchForwardsItsRequest";
    auto outcome = acquire_single_instance(folder, InstanceRole::explorer, data_folder(), request);
    ASSERT_TRUE(std::holds_alternative<Forwarded>(outcome));
    std::printf("forwarded delivered=%d\n", std::get<Forwarded>(outcome).delivered ? 1 : 0);
}

class SingleInstance : public TempFolderTest {};

TEST_F(SingleInstance, SecondLaunchForwardsItsRequest) {
    const fs::path folder = temp / "rendezvous";
    const fs::path data = temp / "data";
    const std::vector<std::string> environment = {"VORNA_TEST_INSTANCE_FOLDER=" + folder.string(),
                                                  "VORNA_DATA_DIR=" + data.string(),
                                                  "VORNA_TEST_INSTANCE_REQUEST=open:/home/u/Documents"};
    testing::ChildResult first;
    std::thread first_runner([&] {
        first = testing::run_child({self_path(), "--gtest_filter=SingleInstanceChild.Serve"},
                                   {.time_limit = 30s, .extra_environment = environment});
    });
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!instance_lock_held(folder, InstanceRole::explorer, data) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
    }
    auto second = testing::run_child({self_path(), "--gtest_filter=SingleInstanceChild.Launch"},
                                     {.time_limit = 30s, .extra_environment = environment});
    first_runner.join();
    EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("forwarded delivered=1"), std::string::npos) << second.out;
    EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("received payload=open:/home/u/Documents\n"), std::string::npos) << first.out;

    struct stat st{};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(SingleInstance, DifferentDataFoldersRunSideBySide) {
    auto one = acquire_single_instance(temp.path(), InstanceRole::explorer, temp / "a", "");
    auto two = acquire_single_instance(temp.path(), InstanceRole::explorer, temp / "b", "");
    EXPECT_TRUE(std::holds_alternative<Primary>(one));
    EXPECT_TRUE(std::holds_alternative<Primary>(two));
    EXPECT_TRUE(instance_lock_held(temp.path(), InstanceRole::explorer, temp / "a"));
    EXPECT_FALSE(instance_lock_held(temp.path(), InstanceRole::panel, temp / "a"));
}

TEST_F(SingleInstance, WireMessagesAndTheirLimits) {
    auto primary = take_primary(temp.path(), std::nullopt);
    const std::string name = instance_name(InstanceRole::explorer, std::nullopt);
    struct Case {
        std::string payload;
        bool delivered;
        std::optional<InstanceMessage> received;
    };
    const std::string longest(longest_instance_payload, 'x');
    const Case cases[] = {
        {"open:/home/u/Documents", true, InstanceMessage{.quit = false, .payload = "open:/home/u/Documents"}},
        {"", true, InstanceMessage{.quit = false, .payload = std::nullopt}},
        {longest, true, InstanceMessage{.quit = false, .payload = longest}},
        {std::string(quit_message_payload), true, InstanceMessage{.quit = true, .payload = std::nullopt}},
        {"\xff\xfe", true, InstanceMessage{.quit = false, .payload = std::nullopt}},
        // Too long: the marker byte goes alone, and arrives as a request without payload.
        {std::string(longest_instance_payload + 1, 'x'), true, InstanceMessage{.quit = false, .payload = std::nullopt}},
        {std::string(40'000, 'x'), true, InstanceMessage{.quit = false, .payload = std::nullopt}},
    };
    for (const auto& c : cases) {
        Inbox inbox;
        SingleInstanceListener listener(base::UniqueFd(::dup(primary.listener.get())), inbox.handler());
        EXPECT_EQ(connect_and_send(temp.path(), name, c.payload), c.delivered) << c.payload.size();
        EXPECT_EQ(inbox.wait_first(c.delivered ? 5s : 300ms), c.received) << c.payload.size();
    }
}

TEST_F(SingleInstance, OversizedLaunchRequestArrivesWithoutPayload) {
    auto primary = take_primary(temp.path(), std::nullopt);
    Inbox inbox;
    SingleInstanceListener listener(std::move(primary.listener), inbox.handler());
    auto outcome = acquire_single_instance(temp.path(), InstanceRole::explorer, std::nullopt, std::string(40'000, 'x'));
    ASSERT_TRUE(std::holds_alternative<Forwarded>(outcome));
    EXPECT_TRUE(std::get<Forwarded>(outcome).delivered);
    EXPECT_EQ(inbox.wait_first(5s), (InstanceMessage{.quit = false, .payload = std::nullopt}));
}

TEST_F(SingleInstance, ALockWithoutListenerIsForwardedUndelivered) {
    const fs::path lock = temp / (instance_name(InstanceRole::explorer, std::nullopt) + ".lock");
    LockAttempt held = try_lock_file(lock);
    ASSERT_EQ(held.state, LockState::locked);
    EXPECT_EQ(try_lock_file(lock).state, LockState::held_elsewhere);
    const auto start = std::chrono::steady_clock::now();
    auto outcome = acquire_single_instance(temp.path(), InstanceRole::explorer, std::nullopt, "open:/x");
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(std::holds_alternative<Forwarded>(outcome));
    EXPECT_FALSE(std::get<Forwarded>(outcome).delivered);
    EXPECT_GE(waited, 3s);
    EXPECT_LT(waited, 5s);
}

TEST_F(SingleInstance, StaleSocketIsReplacedAndMissingLockIsNotMade) {
    const std::string name = instance_name(InstanceRole::explorer, std::nullopt);
    EXPECT_FALSE(instance_lock_held(temp.path(), InstanceRole::explorer, std::nullopt));
    EXPECT_FALSE(fs::exists(temp / (name + ".lock")));
    temp.write_file(name + ".sock", "left by a crash");
    auto outcome = acquire_single_instance(temp.path(), InstanceRole::explorer, std::nullopt, "");
    ASSERT_TRUE(std::holds_alternative<Primary>(outcome));
    EXPECT_TRUE(fs::is_socket(temp / (name + ".sock")));
}

TEST_F(SingleInstance, PathsTooLongForASocketAreUnavailable) {
    const fs::path deep = temp / std::string(100, 'd');
    EXPECT_TRUE(std::holds_alternative<Unavailable>(
        acquire_single_instance(deep, InstanceRole::explorer, std::nullopt, "")));
    EXPECT_FALSE(send_to_role(deep, InstanceRole::explorer, std::nullopt, "x"));
}

TEST_F(SingleInstance, RendezvousFolderOthersCouldChangeIsRefused) {
    const fs::path open = temp / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_TRUE(std::holds_alternative<Unavailable>(
        acquire_single_instance(open, InstanceRole::explorer, std::nullopt, "")));
    struct stat st{};
    ASSERT_EQ(::lstat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u) << "refused, not silently changed";

    const fs::path real = temp.make_folder("real");
    const fs::path link = temp / "link";
    fs::create_symlink(real, link);
    EXPECT_TRUE(std::holds_alternative<Unavailable>(
        acquire_single_instance(link, InstanceRole::explorer, std::nullopt, "")));
}

TEST_F(SingleInstance, RendezvousFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's folder needs root";
    const fs::path planted = temp / "planted";
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::chown(planted.c_str(), nobody, nobody), 0);
    EXPECT_TRUE(std::holds_alternative<Unavailable>(
        acquire_single_instance(planted, InstanceRole::explorer, std::nullopt, "")));
}

// A connection made as another user: the listener never reads it, and a
// listener of another user never gets a request.
TEST_F(SingleInstance, PeersOfAnotherUserAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "a peer of another user needs root to drop privileges";
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    const fs::path folder = temp / "instance";
    auto primary = take_primary(folder, std::nullopt);
    ASSERT_EQ(::chmod(folder.c_str(), 0711), 0); // reachable for the test's other user, still ours
    ASSERT_EQ(::chmod(primary.socket_path.c_str(), 0777), 0);
    Inbox inbox;
    SingleInstanceListener listener(std::move(primary.listener), inbox.handler());
    const std::string socket_path = primary.socket_path.string();
    EXPECT_TRUE(testing::ends_well_in_forked_child([&] {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) return false;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        // The listener may already have dropped the connection; whether the
        // bytes went out does not matter, only that they are never taken.
        const char message[] = "\x01open:/planted";
        (void)::send(fd, message, sizeof message - 1, MSG_NOSIGNAL);
        ::close(fd);
        return true;
    }));
    EXPECT_EQ(inbox.wait_first(500ms), std::nullopt);

    // The other way round: a listener bound by another user gets nothing from us.
    const fs::path foreign = temp / "foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(foreign.c_str(), 0777), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (foreign / "explorer-cbf29ce48422.sock").string();
        std::memcpy(address.sun_path, path.data(), path.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) ::_exit(1);
        (void)!::write(ready[1], "r", 1);
        ::sleep(5);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_FALSE(send_to_role(foreign, InstanceRole::explorer, std::nullopt, "open:/secret"));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace
} // namespace vorna::platform
