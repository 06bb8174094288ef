#include "core/remote/remote_address.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

struct Forms {
    std::string_view typed;
    std::string_view url;
    std::string_view display;
    std::string_view recent;
    std::string_view gio;
};

TEST(RemoteAddress, AcceptedAddressesAndTheirForms) {
    const Forms cases[] = {
        {" SMB://Server:0445/Share//My%20Docs/ \t", "smb://server:445/Share/My%20Docs", "smb://server:445/Share/My Docs",
         "smb://server:445/Share/My%20Docs", "smb://server:445/Share/My%20Docs"},
        {"https://Server:8443/dav/team", "https://server:8443/dav/team", "https://server:8443/dav/team",
         "https://server:8443/dav/team", "davs://server:8443/dav/team"},
        {"http://nas/dav", "http://nas/dav", "http://nas/dav", "http://nas/dav", "dav://nas/dav"},
        {"smb://server", "smb://server", "smb://server", "smb://server", "smb://server"},
        {"smb://server/", "smb://server", "smb://server", "smb://server", "smb://server"},
        {"afp://mac.local/Photos", "afp://mac.local/Photos", "afp://mac.local/Photos", "afp://mac.local/Photos",
         "afp://mac.local/Photos"},
        {"smb://server:+80/x", "smb://server:80/x", "smb://server:80/x", "smb://server:80/x", "smb://server:80/x"},
        {"smb://server:0080/x", "smb://server:80/x", "smb://server:80/x", "smb://server:80/x", "smb://server:80/x"},
        // Hosts are taken as they come once their characters are allowed.
        {"smb://server./x", "smb://server./x", "smb://server./x", "smb://server./x", "smb://server./x"},
        {"smb://-server/x", "smb://-server/x", "smb://-server/x", "smb://-server/x", "smb://-server/x"},
        {"smb://10.0.0.1/x", "smb://10.0.0.1/x", "smb://10.0.0.1/x", "smb://10.0.0.1/x", "smb://10.0.0.1/x"},
        // Multi-byte characters are encoded, the kept characters are not, "+" is no space.
        {"smb://s/%ED%95%9C/a+b!$&'(),;=@~%2b", "smb://s/%ED%95%9C/a+b!$&'(),;=@~+",
         "smb://s/\xED\x95\x9C/a+b!$&'(),;=@~+", "smb://s/%ED%95%9C/a+b!$&'(),;=@~+", ""},
        {"smb://server/%2B%2b", "smb://server/++", "smb://server/++", "smb://server/++", ""},
    };
    for (const auto& c : cases) {
        const auto server = parse_remote_address(c.typed);
        ASSERT_TRUE(server) << c.typed;
        EXPECT_EQ(format_remote_url(*server), c.url) << c.typed;
        if (!c.display.empty()) {
            EXPECT_EQ(display_remote_address(*server), c.display) << c.typed;
        }
        EXPECT_EQ(server->recent_entry(), c.recent) << c.typed;
        if (!c.gio.empty()) {
            EXPECT_EQ(gio_mount_url(*server), c.gio) << c.typed;
        }
    }
}

TEST(RemoteAddress, FieldsOfAParsedAddress) {
    const auto server = parse_remote_address("  SMB://Server:0445/Share//My%20Docs/ ");
    ASSERT_TRUE(server);
    EXPECT_EQ(*server, (RemoteServer{.scheme = "smb", .host = "server", .path = {"Share", "My Docs"}, .port = 445}));
    const auto bare = parse_remote_address("smb://server");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->path.empty());
    EXPECT_FALSE(bare->port);
}

TEST(RemoteAddress, RejectedAddresses) {
    const std::string too_long = "smb://server/" + std::string(2049 - 13, 'a');
    const std::string at_limit = "smb://server/" + std::string(2048 - 13, 'a');
    std::string hangul = "smb://server/";
    for (int i = 0; i < 600; ++i) hangul += "\xED\x95\x9C"; // 1,813 bytes typed, 5,413 as a URL
    EXPECT_TRUE(parse_remote_address(at_limit));
    const std::string rejected[] = {
        "", "   ", "\xE3\x80\x80", too_long, hangul,
        "smb://user@server/x", "smb://server:0/x", "smb://server:65536/x", "smb://server:99999999999/x",
        "smb://server:/x", "smb://server:+/x", "smb://server:-1/x", "smb://[::1]/x", "ftp://server/x", "dav://server/x",
        "://server", "smb:///share", "smb://", "server/share", "smb://server/a b", "smb://server/a\xC2\xA0" "b",
        "smb://server/a?b", "smb://server/a#b", "smb://server/a\\b", "smb://server/a%2Fb", "smb://server/%2e",
        "smb://server/./x", "smb://server/../x", "smb://server/%zz", "smb://server/%E9", "smb://server/%4",
        "smb://server/a%3Ab", "smb://server/a%00", "smb://server/a%7C", "smb://s\xC3\xBC" "d/x", "smb://:445/x",
        "smb://server/\x01", "smb://server/a\xC2\x85" "b", "smb://server/\xff",
    };
    for (const auto& text : rejected) EXPECT_FALSE(parse_remote_address(text)) << text;
}

} // namespace
} // namespace vorna::core
