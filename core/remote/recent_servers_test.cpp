#include "core/remote/recent_servers.h"
#include <algorithm>

#include <thread>

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
using Texts = std::vector<std::string>;

class RecentServers : public vorna::testing::TempFolderTest {
protected:
    std::filesystem::path store = temp / "explorer" / "recent-servers.json";

    void store_text(std::string_view text) const { temp.write_file("explorer/recent-servers.json", text); }
    static RemoteServer server(std::string_view address) { return *parse_remote_address(address); }
};

TEST_F(RecentServers, DocumentsThatReadAsEmpty) {
    EXPECT_TRUE(load_recent_servers(store).servers.empty());
    EXPECT_FALSE(load_recent_servers(store).changed);
    for (const std::string_view text : {"", "[]", " [ ] \n", "{}", "[\"smb://a/x\"] x", "[1]", "\"smb://a/x\""}) {
        store_text(text);
        const auto loaded = load_recent_servers(store);
        EXPECT_TRUE(loaded.servers.empty()) << text;
        EXPECT_FALSE(loaded.changed) << text;
    }
}

TEST_F(RecentServers, AnOversizedDocumentIsReplacedByTheNextUpdate) {
    store_text("[\"" + std::string(70'000, 'a') + "\"]");
    const auto loaded = load_recent_servers(store);
    EXPECT_TRUE(loaded.servers.empty());
    EXPECT_TRUE(loaded.changed);
    ASSERT_EQ(update_recent_servers_locked(store, {}), Texts{});
    EXPECT_EQ(read_file(store), "[]");
}

TEST_F(RecentServers, LoadingNormalisesMergesAndCuts) {
    store_text(R"(["SMB://Server/Share", "smb://server/Share", "https://server/a", "https://server/b", "bogus"])");
    auto loaded = load_recent_servers(store);
    EXPECT_EQ(loaded.servers, (Texts{"smb://server/Share", "https://server/a"}));
    EXPECT_TRUE(loaded.changed);

    store_text(R"(["smb://a/x","smb://b/x","smb://c/x","smb://d/x","smb://e/x","smb://f/x","smb://g/x","smb://h/x","smb://i/x"])");
    loaded = load_recent_servers(store);
    EXPECT_EQ(loaded.servers, (Texts{"smb://a/x", "smb://b/x", "smb://c/x", "smb://d/x", "smb://e/x", "smb://f/x",
                                     "smb://g/x", "smb://h/x"}));
    EXPECT_TRUE(loaded.changed);

    store_text(R"( ["smb://a/x", "https://b"] )");
    EXPECT_FALSE(load_recent_servers(store).changed);
}

TEST_F(RecentServers, PushAndRemove) {
    Texts list = {"smb://a/x", "smb://b/x", "smb://c/x"};
    push_recent_server(list, server("SMB://C/x"));
    EXPECT_EQ(list, (Texts{"smb://c/x", "smb://a/x", "smb://b/x"}));
    // One entry per WebDAV server, with the address last used on it.
    push_recent_server(list, server("https://web/dav/one"));
    EXPECT_EQ(list.front(), "https://web/dav/one");
    push_recent_server(list, server("https://web:8443/other"));
    push_recent_server(list, server("HTTPS://Web/dav/two"));
    EXPECT_EQ(list, (Texts{"https://web/dav/two", "https://web:8443/other", "smb://c/x", "smb://a/x", "smb://b/x"}));
    push_recent_server(list, server("https://web/dav/one"));
    for (char c = 'd'; c <= 'k'; ++c) push_recent_server(list, server(std::string("smb://") + c + "/x"));
    EXPECT_EQ(list.size(), max_recent_servers);
    EXPECT_EQ(list.front(), "smb://k/x");
    remove_text_entry(list, "smb://k/x");
    remove_text_entry(list, "smb://zz/x");
    EXPECT_EQ(list.size(), max_recent_servers - 1);
    EXPECT_EQ(list.front(), "smb://j/x");
}

TEST_F(RecentServers, UpdatesRewriteTheDocumentCompactly) {
    store_text("[ \"smb://a/x\" ,\n \"smb://b/x\" ]");
    EXPECT_EQ(update_recent_servers_locked(store, RemoveRecentServer{"smb://none/x"}), (Texts{"smb://a/x", "smb://b/x"}));
    EXPECT_EQ(read_file(store), "[\"smb://a/x\",\"smb://b/x\"]");
    EXPECT_EQ(update_recent_servers_locked(store, server("smb://b/x")), (Texts{"smb://b/x", "smb://a/x"}));
    EXPECT_EQ(update_recent_servers_locked(store, RemoveRecentServer{"smb://a/x"}), (Texts{"smb://b/x"}));
    EXPECT_EQ(read_file(store), "[\"smb://b/x\"]");
    // The lock is the store's own, beside the document; no other file stays behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(store.parent_path()))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (Texts{".recent-servers.json.lock", "recent-servers.json"}));
}

TEST_F(RecentServers, AWindowWaitingForTheLockKeepsTheOtherWindowsChange) {
    store_text("[\"smb://old/x\"]");
    std::expected<Texts, StoreError> second_result;
    {
        auto first = lock_json_file(store);
        ASSERT_TRUE(first);
        std::thread second([&] { second_result = update_recent_servers_locked(store, server("smb://second/x")); });
        // The second window is (most likely) waiting by now; the first one
        // finishes its read-modify-write and lets go.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(write_recent_servers(store, {"smb://first/x", "smb://old/x"}));
        first = std::unexpected(StoreError{});
        second.join();
    }
    ASSERT_TRUE(second_result);
    EXPECT_EQ(*second_result, (Texts{"smb://second/x", "smb://first/x", "smb://old/x"}));
    EXPECT_EQ(load_recent_servers(store).servers, *second_result);
}

TEST_F(RecentServers, AFailedWriteLeavesTheOldDocument) {
    // A folder where the document should be: the rename over it fails.
    temp.write_file("explorer/recent-servers.json/keep", "x");
    const auto result = update_recent_servers_locked(store, server("smb://a/x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(read_file(store / "keep"), "x");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(store.parent_path())) ++entries;
    EXPECT_EQ(entries, 2u); // the folder and the lock file, no temporary file
}

} // namespace
} // namespace vorna::core
