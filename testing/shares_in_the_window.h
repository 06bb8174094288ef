// The real program beside the test's own password-protected loopback shares
// (testing/loopback_shares.h), signed in to them through Connect to Server
// and driven as a person drives it: rows clicked, keys typed, the sidebar's
// share rows. The fixture the end-to-end cases about shares share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/explorer_on_x11.h"
#include "testing/loopback_shares.h"

namespace vorna::ui::e2e {

class SharesInTheWindow : public ExplorerOnX11 {
protected:
    // The program on `folder`, reading the machine's own mount table (the
    // shares' bridge is on it), its window mapped and focused: the window's
    // id for xdotool; empty, with the test failed, when it never mapped.
    std::string open_window(const std::filesystem::path& folder) {
        program.emplace(launch({folder.string()}, {machine_mounts()}));
        const std::optional<std::uint32_t> mapped = window_of(program->pid());
        if (!mapped) {
            ADD_FAILURE() << "no window: " << output();
            return {};
        }
        mapped_window = *mapped;
        const std::string id = std::to_string(mapped_window);
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", id}));
        return id;
    }

    static auto sidebar_row(std::string label) {
        return [label](const DumpNode& n) { return n.role == "listitem" && n.label == label; };
    }
    bool type(const std::string& text) { return xdotool({"type", "--delay", "30", text}); }
    bool shown(const std::function<bool(const DumpNode&)>& match) const {
        return std::ranges::any_of(latest_nodes(), match);
    }
    // The row clicked where it has come to rest, and shown selected.
    void select_row(const std::string& window, const std::string& name) {
        click_settled_node(window, row_named(name));
        ASSERT_TRUE(find_node(selected_row_named(name))) << output();
    }
    // The share's row in the sidebar, and its listing (which holds `marker`).
    void open_share(const std::string& window, const std::string& label, const std::string& marker) {
        click_settled_node(window, sidebar_row(label));
        ASSERT_TRUE(find_node(row_named(marker))) << output();
    }
    // Back to the folder the tab showed before, which holds `marker`.
    void go_back(const std::string& marker) {
        ASSERT_TRUE(key("alt+Left"));
        ASSERT_TRUE(find_node(row_named(marker))) << output();
    }

    // Connect to Server with the address a person types, then the user and
    // password the server asks for; returns once the share is mounted.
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
    // Signed in as above, the window opens the share, whose listing holds `marker`.
    void sign_in(const std::string& window, const vorna::testing::LoopbackShares& shares,
                 const vorna::testing::LoopbackShare& share, const std::string& marker) {
        ASSERT_NO_FATAL_FAILURE(sign_in_to(window, shares, share));
        ASSERT_TRUE(find_node(row_named(marker))) << output();
    }

    struct Share {
        vorna::testing::LoopbackShare share;
        std::string label;
        std::string tag; // "dav" or "smb", for names of its own
        // The file the case puts on the server first, by which its listing is known.
        std::string marker() const { return "marker-" + tag + ".txt"; }
    };
    static std::vector<Share> both(const vorna::testing::LoopbackShares& shares) {
        return {{shares.dav(), "dav on 127.0.0.1", "dav"}, {shares.smb(), "share on 127.0.0.1", "smb"}};
    }
    // Signed in to each share in turn (its marker written first), back each
    // time in the folder before, which holds `marker`.
    void sign_in_to_both(const std::string& window, const vorna::testing::LoopbackShares& shares,
                         const std::string& marker) {
        for (const Share& each : both(shares)) {
            ASSERT_NO_FATAL_FAILURE(sign_in(window, shares, each.share, each.marker()));
            go_back(marker);
        }
    }

    // The confirming button of the question before a move off a volume without a Trash.
    static bool asks_to_delete_permanently(const DumpNode& n) {
        return n.element_id == "dialog-confirm" && n.label == "Move and Delete Permanently";
    }
    // `name` cut on the share and pasted in the folder before it, which
    // holds `marker`: the window asks before the move.
    void cut_from_share_and_paste(const std::string& window, const Share& share, const std::string& name,
                                  const std::string& marker) {
        open_share(window, share.label, share.marker());
        select_row(window, name);
        ASSERT_TRUE(key("ctrl+x"));
        go_back(marker);
        ASSERT_TRUE(key("ctrl+v"));
        ASSERT_TRUE(find_node(asks_to_delete_permanently)) << output();
    }

    std::optional<RunningChild> program;
    std::uint32_t mapped_window = 0; // once open_window mapped it
};

} // namespace vorna::ui::e2e
