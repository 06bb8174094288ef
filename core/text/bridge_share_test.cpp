#include "core/text/bridge_share.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(BridgeShare, FolderNamesOfTheBridgeGiveTheShareAndItsServer) {
    const struct {
        std::string_view folder;
        std::optional<BridgeShare> share;
        std::string_view shown;
    } cases[] = {
        {"smb-share:port=4450,server=127.0.0.1,share=share", BridgeShare{"smb-share", "127.0.0.1", "share"},
         "share on 127.0.0.1"},
        {"dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav", BridgeShare{"dav", "127.0.0.1", "dav"},
         "dav on 127.0.0.1"},
        {"davs:host=files.example.org,ssl=true,prefix=%2Fremote%2Fteam%20a%2F",
         BridgeShare{"davs", "files.example.org", "team a"}, "team a on files.example.org"},
        {"sftp:host=example.org,user=me", BridgeShare{"sftp", "example.org", ""}, "example.org"},
        {"smb-share:server=nas,share=a%2Cb%3Dc", BridgeShare{"smb-share", "nas", "a,b=c"}, "a,b=c on nas"},
        {"smb-share:share=orphan", std::nullopt, ""},
        {"plain folder", std::nullopt, ""},
        {":host=x", std::nullopt, ""},
        {"dav:host", std::nullopt, ""},
        {"Dav:host=x", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto share = parse_bridge_folder_name(c.folder);
        EXPECT_EQ(share, c.share) << c.folder;
        if (share) EXPECT_EQ(share_place_name(UiLanguage::English, *share), c.shown) << c.folder;
    }
    EXPECT_EQ(share_place_name(UiLanguage::Korean, {"smb-share", "127.0.0.1", "share"}), "127.0.0.1의 share");
}

// The escapes of a value as the bridge writes them, and the ones it never
// writes: a share whose name does not decode to text is not named.
TEST(BridgeShare, EscapedValuesDecodeOnlyToText) {
    const struct {
        std::string_view share;
        std::optional<std::string_view> decoded;
    } cases[] = {
        {"a%2Cb", "a,b"},
        {"ab%2C", "ab,"},             // an escape at the very end
        {"%41", "A"},                 // the whole value one escape
        {"%ED%95%9C", "\uD55C"},      // UTF-8 written byte by byte
        {"a+b", "a+b"},               // a plus stays a plus
        // The bridge writes a % of a value as %25, so these are not its names.
        {"100%zz", std::nullopt},     // not an escape
        {"ab%2", std::nullopt},       // cut short
        {"%FF", std::nullopt},        // not UTF-8: no place name
    };
    for (const auto& c : cases) {
        const auto share = parse_bridge_folder_name("smb-share:server=nas,share=" + std::string(c.share));
        if (!c.decoded) {
            EXPECT_EQ(share, std::nullopt) << c.share;
            continue;
        }
        ASSERT_TRUE(share) << c.share;
        EXPECT_EQ(share->share, *c.decoded) << c.share;
    }
}

TEST(BridgeShare, OnlyAShareFolderOfTheBridgeIsNamedForItsShare) {
    const std::string_view share = "smb-share:port=4450,server=127.0.0.1,share=share";
    EXPECT_EQ(bridge_place_name(UiLanguage::English, "/run/user/1000/gvfs/" + std::string(share) + "/"),
              "share on 127.0.0.1");
    EXPECT_EQ(bridge_place_name(UiLanguage::English, "/home/me/.gvfs/" + std::string(share)), "share on 127.0.0.1");
    EXPECT_FALSE(bridge_place_name(UiLanguage::English, "/run/user/1000/gvfs/" + std::string(share) + "/docs"));
    EXPECT_FALSE(bridge_place_name(UiLanguage::English, "/home/me/" + std::string(share)));
    EXPECT_FALSE(bridge_place_name(UiLanguage::English, "/run/user/1000/gvfs"));
}

// The mount a path lies in is its bridge folder, at whatever depth below it;
// a folder named like a share elsewhere is none.
TEST(BridgeShare, APathBelowABridgeFolderLiesInThatShare) {
    const std::string root = "/run/user/1000/gvfs/dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav";
    const struct {
        std::string path;
        std::optional<std::string> root;
    } cases[] = {
        {root, root},
        {root + "/", root},
        {root + "/box/inner/b.txt", root},
        {"/run/user/1000/gvfs", std::nullopt},
        {"/home/me/dav:host=127.0.0.1/box", std::nullopt},
        {"/run/user/1000/gvfs/plain/box", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = bridge_share_root(c.path);
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.root) << c.path;
    }
}

} // namespace
} // namespace vorna::core
