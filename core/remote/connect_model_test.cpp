#include "core/remote/connect_model.h"

#include <gtest/gtest.h>

#include "core/remote/recent_servers.h"
#include "test_support/temp_folder.h"

namespace vorna::core {

inline void PrintTo(const ConnectOutcome& outcome, std::ostream* out) { *out << "outcome " << outcome.outcome.index(); }

namespace {

using Texts = std::vector<std::string>;
using vorna::testing::read_file;

MountResult mounted_at(std::string folder, std::optional<std::uint64_t> device = std::nullopt) {
    return MountOutcome{.folders = Texts{std::move(folder)}, .device = device};
}
MountResult failed(RemoteError error) { return std::unexpected(std::move(error)); }

class ConnectModel : public vorna::testing::TempFolderTest {
protected:
    ConnectedPlaces places;
    std::filesystem::path store = temp / "explorer" / "recent-servers.json";

    RemoteDialog dialog(bool with_store = true) {
        return RemoteDialog(with_store ? std::optional(store) : std::nullopt, places);
    }
    static TextId text_of(const std::optional<LocalizedMessage>& message) { return message ? message->id : 0; }
};

TEST_F(ConnectModel, OneAttemptAtATime) {
    auto model = dialog();
    EXPECT_EQ(model.stale_generation, places.stale_generation());
    EXPECT_FALSE(model.set_address("ftp://server/x", false));
    EXPECT_EQ(text_of(model.message), 375);
    EXPECT_EQ(model.attempt, 0u);

    const auto first = model.set_address(" smb://Server/share ", true);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (ConnectRequest{.server = *parse_remote_address("smb://server/share"), .attempt = 1, .as_guest = true}));
    EXPECT_FALSE(model.message);
    EXPECT_FALSE(model.set_address("smb://other/x", false)); // still connecting
    EXPECT_FALSE(model.set_address("bogus", false));
    EXPECT_FALSE(model.message);
    EXPECT_EQ(model.attempt, 1u);

    // A result of an attempt that is no longer the current one is dropped,
    // success or not.
    ConnectRequest stale = *first;
    stale.attempt = 0;
    EXPECT_EQ(model.finish_connect(stale, mounted_at("/mnt/x")), ConnectOutcome{ConnectOutcome::Ignored{}});
    EXPECT_TRUE(model.connecting);
    EXPECT_TRUE(model.recent_servers.empty());
}

TEST_F(ConnectModel, Failures) {
    struct Case {
        RemoteError error;
        ConnectOutcome outcome;
        TextId text;
        bool asks_credentials;
    };
    const Case cases[] = {
        {{RemoteError::CredentialsRequired{}}, {ConnectOutcome::ErrorShown{}}, 373, true},
        {{RemoteError::CredentialsRejected{}}, {ConnectOutcome::ErrorShown{}}, 374, true},
        {{RemoteError::Cancelled{}}, {ConnectOutcome::Ignored{}}, 0, false},
        {{RemoteError::OpenFailed{"timeout"}}, {ConnectOutcome::ErrorShown{}}, 372, false},
        {{RemoteError::ConnectFailed{-1}}, {ConnectOutcome::ErrorShown{}}, 369, false},
    };
    for (const auto& c : cases) {
        auto model = dialog();
        model.pending_url = "smb://earlier/x";
        const auto request = model.set_address("smb://server/My%20Share", false);
        ASSERT_TRUE(request);
        EXPECT_EQ(model.finish_connect(*request, failed(c.error)), c.outcome) << c.text;
        EXPECT_FALSE(model.connecting);
        EXPECT_EQ(text_of(model.message), c.text);
        EXPECT_EQ(model.pending_url, c.asks_credentials ? "smb://server/My%20Share" : "smb://earlier/x") << c.text;
        EXPECT_TRUE(model.recent_servers.empty());
    }

    auto model = dialog();
    const auto request = model.set_address("smb://server/share", false);
    EXPECT_EQ(model.finish_connect(*request, MountOutcome{.folders = Texts{}}), ConnectOutcome{ConnectOutcome::ErrorShown{}});
    EXPECT_EQ(text_of(model.message), 370);
    EXPECT_FALSE(std::filesystem::exists(store));
}

TEST_F(ConnectModel, SuccessOpensTheFolderAndRemembersTheServer) {
    places.register_connected_place("/mnt/smb/", "/old-name", 3);
    auto model = dialog();
    model.pending_url = "smb://server/share";
    auto request = model.set_address("smb://server/share", false);
    EXPECT_EQ(model.finish_connect(*request, mounted_at("/mnt/smb", 9)), ConnectOutcome{ConnectOutcome::Open{"/mnt/smb"}});
    EXPECT_TRUE(places.places().empty()); // an SMB place replaces what was known at its folder
    EXPECT_FALSE(model.pending_url);
    EXPECT_EQ(model.recent_servers, Texts{"smb://server/share"});
    EXPECT_EQ(read_file(store), "[\"smb://server/share\"]");

    // The system took the request without an answer: a notice, and the server is remembered.
    request = model.set_address("afp://mac/x", false);
    EXPECT_EQ(model.finish_connect(*request, MountOutcome{}), ConnectOutcome{ConnectOutcome::Requested{}});
    EXPECT_EQ(text_of(model.notice), 379);
    EXPECT_EQ(model.recent_servers, (Texts{"afp://mac/x", "smb://server/share"}));

    model.forget_server("smb://server/share");
    EXPECT_EQ(read_file(store), "[\"afp://mac/x\"]");
    EXPECT_TRUE(model.notice); // cleared with the next attempt only
}

TEST_F(ConnectModel, WebDavPlacesAreKnownByTheirWindowsStyleNameToo) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"http://server:8080/dav/team", "\\\\server@8080\\DavWWWRoot"},
        {"https://server/dav/team", "\\\\server@SSL\\DavWWWRoot"},
        {"https://server:8443/x", "\\\\server@SSL@8443\\DavWWWRoot"},
    };
    for (const auto& [address, name] : cases) {
        ConnectedPlaces own;
        RemoteDialog model(std::nullopt, own);
        const auto request = model.set_address(address, false);
        ASSERT_EQ(model.finish_connect(*request, mounted_at("/run/user/1/gvfs/dav:host=server", 4)),
                  ConnectOutcome{ConnectOutcome::Open{"/run/user/1/gvfs/dav:host=server"}});
        const auto list = own.places();
        ASSERT_EQ(list.size(), 2u) << address;
        EXPECT_EQ(list[0].name, "/run/user/1/gvfs/dav:host=server");
        EXPECT_EQ(list[1].name, name);
        EXPECT_EQ(list[1].device, 4u);
        EXPECT_EQ(model.recent_servers.front(), address) << "reconnecting goes to the address last used";
    }
    // A WebDAV server without a path is an ordinary place.
    RemoteDialog model(std::nullopt, places);
    places.register_connected_place("/m", "/m", std::nullopt);
    const auto request = model.set_address("https://server", false);
    model.finish_connect(*request, mounted_at("/m"));
    EXPECT_TRUE(places.places().empty());
}

TEST_F(ConnectModel, TwoWindowsKeepEachOthersServers) {
    auto first = dialog();
    auto second = dialog();
    auto request = first.set_address("smb://a/x", false);
    first.finish_connect(*request, mounted_at("/mnt/a"));
    request = second.set_address("smb://b/y", false);
    second.finish_connect(*request, mounted_at("/mnt/b"));
    EXPECT_EQ(second.recent_servers, (Texts{"smb://b/y", "smb://a/x"}));
    EXPECT_EQ(first.recent_servers, Texts{"smb://a/x"}); // until it reloads
    EXPECT_EQ(load_recent_servers(store).servers, second.recent_servers);
}

TEST_F(ConnectModel, AStoreThatCannotBeSavedStillConnects) {
    temp.write_file("explorer/recent-servers.json", R"(["SMB://A/x"])");
    temp.make_folder("explorer/.recent-servers.json.lock/x"); // the lock cannot be taken
    auto model = dialog();
    EXPECT_EQ(model.recent_servers, Texts{"smb://a/x"});
    ASSERT_TRUE(model.message);
    EXPECT_EQ(model.message->id, 380);
    EXPECT_EQ(model.message->args.at(0).first, "error");

    const auto request = model.set_address("smb://b/y", false);
    EXPECT_EQ(model.finish_connect(*request, mounted_at("/mnt/b")), ConnectOutcome{ConnectOutcome::Open{"/mnt/b"}});
    EXPECT_EQ(text_of(model.message), 380);
    EXPECT_EQ(model.recent_servers, (Texts{"smb://b/y", "smb://a/x"}));
    model.forget_server("smb://a/x");
    EXPECT_EQ(model.recent_servers, Texts{"smb://b/y"});
    EXPECT_EQ(read_file(store), R"(["SMB://A/x"])");
}

TEST_F(ConnectModel, WithoutADataFolderTheListLivesInMemory) {
    auto model = dialog(false);
    const auto request = model.set_address("smb://a/x", false);
    model.finish_connect(*request, mounted_at("/mnt/a"));
    EXPECT_EQ(model.recent_servers, Texts{"smb://a/x"});
    model.forget_server("smb://a/x");
    EXPECT_TRUE(model.recent_servers.empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "explorer"));
}

} // namespace
} // namespace vorna::core
