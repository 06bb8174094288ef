// The real program driven as a person drives it on the test's loopback
// shares: signed in through Connect to Server with the user and password the
// servers ask for, rows clicked where they have come to rest, keys typed, the
// sidebar's share rows; and what the servers' folders hold, read back.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "testing/explorer_on_x11.h"
#include "testing/loopback_shares.h"

namespace vorna::ui::e2e {

// Every entry below the folder by its relative path: "/" for a folder, the
// bytes for a file.
inline std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string relative = fs::relative(it->path(), root).string();
        entries[relative] = it->is_directory() ? "/" : read_text(it->path());
    }
    if (error) entries["(unreadable)"] = error.message();
    return entries;
}

// Whether a work folder is left anywhere below the folder.
inline bool work_folder_below(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->path().filename().string().starts_with(".vorna-work-")) return true;
    return false;
}

class ShareWindow : public ExplorerOnX11 {
protected:
    static auto sidebar_row(std::string label) {
        return [label](const DumpNode& n) { return n.role == "listitem" && n.label == label; };
    }
    static auto id_is(std::string id) {
        return [id](const DumpNode& n) { return n.element_id == id; };
    }
    bool key(const std::string& keys) { return xdotool({"key", "--clearmodifiers", keys}); }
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
    // password the server asks for; the window opens the share, whose
    // listing holds `marker`.
    void sign_in(const std::string& window, const vorna::testing::LoopbackShares& shares,
                 const vorna::testing::LoopbackShare& share, const std::string& marker) {
        click_settled_node(window, id_is("row:network"));
        ASSERT_TRUE(find_node(id_is("server-address"))) << output();
        click_node(window, id_is("server-address"));
        ASSERT_TRUE(key("ctrl+a") && type(share.typed) && key("Return"));
        ASSERT_TRUE(find_node(id_is("server-user"))) << output();
        click_node(window, id_is("server-user"));
        ASSERT_TRUE(key("ctrl+a") && type(shares.user()));
        click_node(window, id_is("server-password"));
        ASSERT_TRUE(key("ctrl+a") && type(shares.password()) && key("Return"));
        ASSERT_TRUE(find_node(row_named(marker))) << output();
        ASSERT_TRUE(shares.mounted(share));
    }

    struct Share {
        vorna::testing::LoopbackShare share;
        std::string label;
        std::string tag; // "dav" or "smb", for names of its own
    };
    static std::vector<Share> both(const vorna::testing::LoopbackShares& shares) {
        return {{shares.dav(), "dav on 127.0.0.1", "dav"}, {shares.smb(), "share on 127.0.0.1", "smb"}};
    }

    // The program's window, focused and signed in to each share (whose
    // listing holds "marker-{tag}.txt"), back at the folder it opened, whose
    // listing holds `marker`; none, with the failure reported, when that fails.
    std::optional<std::uint32_t> signed_in_window(const RunningChild& program,
                                                  const vorna::testing::LoopbackShares& shares,
                                                  const std::vector<Share>& signed_into, const std::string& marker) {
        const std::optional<std::uint32_t> window = window_of(program.pid());
        EXPECT_TRUE(window) << output();
        if (!window || !xdotool({"windowfocus", "--sync", std::to_string(*window)})) return std::nullopt;
        for (const Share& each : signed_into) {
            sign_in(std::to_string(*window), shares, each.share, "marker-" + each.tag + ".txt");
            go_back(marker);
            if (HasFatalFailure()) return std::nullopt;
        }
        return window;
    }
};

} // namespace vorna::ui::e2e
