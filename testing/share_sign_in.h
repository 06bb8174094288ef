// A window test on a private X server that signs in to the test's own
// loopback shares as a person does: Connect to Server, the address typed,
// then the user and password the server asks for.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"
#include "testing/loopback_shares.h"

namespace vorna::ui::e2e {

class ShareSignInOnX11 : public ExplorerOnX11 {
protected:
    bool key(const std::string& keys) { return xdotool({"key", "--clearmodifiers", keys}); }
    bool type(const std::string& text) { return xdotool({"type", "--delay", "30", text}); }
    static auto id_is(std::string id) {
        return [id](const DumpNode& n) { return n.element_id == id; };
    }
    bool shown(const std::function<bool(const DumpNode&)>& match) const {
        return std::ranges::any_of(latest_nodes(), match);
    }

    // Signs in to the share through the sheet; returns once it is mounted.
    void sign_in_to(const std::string& window, const vorna::testing::LoopbackShares& shares,
                    const vorna::testing::LoopbackShare& share) {
        click_settled_node(window, id_is("row:network"));
        ASSERT_TRUE(find_node(id_is("server-address"))) << output();
        click_node(window, id_is("server-address"));
        ASSERT_TRUE(key("ctrl+a") && type(share.typed) && key("Return"));
        ASSERT_TRUE(find_node(id_is("server-user"))) << output();
        click_node(window, id_is("server-user"));
        ASSERT_TRUE(key("ctrl+a") && type(shares.user()));
        click_node(window, id_is("server-password"));
        ASSERT_TRUE(key("ctrl+a") && type(shares.password()) && key("Return"));
        ASSERT_TRUE(eventually([&] { return shares.mounted(share); })) << output();
    }
};

} // namespace vorna::ui::e2e
