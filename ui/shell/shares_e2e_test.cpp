// The real program on a WebDAV and an SMB share of the test's own loopback
// servers, mounted as the desktop mounts them (gio and its FUSE bridge on a
// private session bus): a file is copied and another moved onto each share,
// the window lists the shares among its places by the names people know them
// by, deletes a file there once the user confirms it (the Trash cannot take
// it), ejects each share by a click and leaves tabs on shares out of the
// saved workspace. Shares that ask for a user name and password are signed
// in to through Connect to Server, and open on the first Connect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scripted_explorer.h"
#include "testing/loopback_shares.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The steps for one share, at @SHARE@.
constexpr std::string_view share_steps = R"(
  {"op": "navigate", "path": "$ROOT/up"},
  {"op": "reload"},
  {"op": "select", "name": "upload.txt"},
  {"op": "command", "command": "copy"},
  {"op": "navigate", "path": "@SHARE@"},
  {"op": "reload"},
  {"op": "command", "command": "paste"},
  {"op": "wait_exists", "path": "@SHARE@/upload.txt"},
  {"op": "wait_jobs"},
  {"op": "write_file", "path": "$ROOT/up/moved.txt", "text": "moved"},
  {"op": "navigate", "path": "$ROOT/up"},
  {"op": "reload"},
  {"op": "select", "name": "moved.txt"},
  {"op": "command", "command": "cut"},
  {"op": "navigate", "path": "@SHARE@"},
  {"op": "reload"},
  {"op": "command", "command": "paste"},
  {"op": "wait_exists", "path": "@SHARE@/moved.txt"},
  {"op": "wait_missing", "path": "$ROOT/up/moved.txt"},
  {"op": "wait_jobs"},
  {"op": "reload"},
  {"op": "expect", "lang": "en", "volume_ejectable": {"path": "@SHARE@", "value": true},
   "screen_text": ["@NAME@", "upload.txt", "moved.txt"]},)";

TEST_F(ScriptedExplorer, FilesAreCopiedAndMovedOntoSharesThatTheWindowListsByTheirNames) {
    vorna::testing::LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    const std::pair<vorna::testing::LoopbackShare, std::string_view> each[] = {
        {shares.dav(), "dav on 127.0.0.1"}, {shares.smb(), "share on 127.0.0.1"}};
    std::string steps = R"({"steps": [
  {"op": "mkdir", "path": "$ROOT/up"},
  {"op": "write_file", "path": "$ROOT/up/upload.txt", "text": "upload"},)";
    for (const auto& [share, name] : each)
        steps += replaced(replaced(std::string(share_steps), "@SHARE@", share.mounted.string()), "@NAME@", name);
    steps += R"(
  {"op": "expect", "lang": "en", "sidebar_has": ["dav on 127.0.0.1", "share on 127.0.0.1"]}
]})";
    const fs::path scenario = temp / "shares.json";
    std::ofstream(scenario) << steps;
    const fs::path result = temp / "shares-result.json";
    RunningChild program = launch({start.string()}, {"VORNA_UI_SCRIPT=" + scenario.string(),
                                                     "VORNA_UI_RESULT=" + result.string(), machine_mounts()});
    const ScenarioResult run = finish_scenario(program, result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    EXPECT_EQ(read_text(start / "up/upload.txt"), "upload");
    EXPECT_FALSE(fs::exists(start / "up/moved.txt"));
    for (const auto& [share, name] : each) {
        SCOPED_TRACE(share.address);
        EXPECT_EQ(read_text(share.served / "upload.txt"), "upload");
        EXPECT_EQ(read_text(share.served / "moved.txt"), "moved");
        for (const fs::directory_entry& entry : fs::directory_iterator(share.served))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-")) << entry.path();
    }
}

// The window's nodes are clicked as a person clicks them.
class SharesInTheWindow : public ExplorerOnX11 {
protected:
    static auto labelled(std::string label) {
        return [label](const DumpNode& n) { return n.label == label; };
    }
    static auto sidebar_row(std::string label) {
        return [label](const DumpNode& n) { return n.role == "listitem" && n.label == label; };
    }
    bool shown(const std::function<bool(const DumpNode&)>& match) const {
        return std::ranges::any_of(latest_nodes(), match);
    }

    // Delete on the share's file: the Trash cannot take it, the window asks,
    // and only the confirmation deletes it, and only it, on the server.
    void delete_for_good(std::uint32_t id, const vorna::testing::LoopbackShare& share) {
        const std::string window = std::to_string(id);
        ASSERT_TRUE(find_node(row_named("gone.txt"))) << output();
        click_node(window, row_named("gone.txt"));
        ASSERT_TRUE(find_node(selected_row_named("gone.txt"))) << output();
        ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Delete"}));
        ASSERT_TRUE(find_node([](const DumpNode& n) {
            return n.element_id == "dialog-confirm" && n.label == "Delete Permanently";
        })) << output();
        EXPECT_TRUE(fs::exists(share.served / "gone.txt")) << "nothing goes before the confirmation";
        screenshot(id, share.mounted.filename().string().substr(0, 3) + "-delete.png");
        click_settled_node(window, [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
        EXPECT_TRUE(eventually([&] { return !fs::exists(share.served / "gone.txt"); })) << output();
        EXPECT_TRUE(eventually([&] { return !shown(row_named("gone.txt")); })) << output();
        EXPECT_EQ(read_text(share.served / "kept.txt"), "kept");
        EXPECT_TRUE(shown(row_named("kept.txt")));
    }
};

TEST_F(SharesInTheWindow, AFileOnEachShareIsDeletedOnceConfirmedAndEachShareIsEjectedByAClick) {
    vorna::testing::LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    const vorna::testing::LoopbackShare dav = shares.dav();
    const vorna::testing::LoopbackShare smb = shares.smb();
    for (const auto& share : {dav, smb}) {
        std::ofstream(share.served / "gone.txt") << "gone";
        std::ofstream(share.served / "kept.txt") << "kept";
    }
    RunningChild program = launch({dav.mounted.string()}, {machine_mounts()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));

    delete_for_good(*window, dav);
    click_settled_node(id, sidebar_row("share on 127.0.0.1"));
    delete_for_good(*window, smb);
    screenshot(*window, "share-before-eject.png");

    // The sidebar row's Eject, while the tab shows the share.
    const std::optional<DumpNode> row = settled_node(sidebar_row("share on 127.0.0.1"));
    ASSERT_TRUE(row) << output();
    click_node(id, [&](const DumpNode& n) {
        const double middle = n.y + n.height / 2;
        return n.role == "button" && n.label == "Eject" && middle > row->y && middle < row->y + row->height;
    });
    EXPECT_TRUE(eventually([&] { return !shares.mounted(smb); })) << output();
    EXPECT_TRUE(eventually([&] { return !shown(sidebar_row("share on 127.0.0.1")); })) << output();
    EXPECT_TRUE(eventually([&] { return !shown(row_named("kept.txt")); })) << "the tab lists the share again";
    screenshot(*window, "share-after-sidebar-eject.png");

    // Connected Servers' Eject, while the tab shows the other share.
    click_settled_node(id, sidebar_row("dav on 127.0.0.1"));
    ASSERT_TRUE(find_node(row_named("kept.txt"))) << output();
    click_settled_node(id, labelled("Network"));
    const std::optional<DumpNode> listed = settled_node([](const DumpNode& n) {
        return n.element_id.starts_with("server-volume:") && n.label == "dav on 127.0.0.1";
    });
    ASSERT_TRUE(listed) << output();
    EXPECT_FALSE(shown([](const DumpNode& n) { return n.label == "share on 127.0.0.1"; }));
    screenshot(*window, "connected-servers.png");
    const std::string index = listed->element_id.substr(std::string_view("server-volume:").size());
    click_settled_node(id, [&](const DumpNode& n) { return n.element_id == "server-eject:" + index; });
    EXPECT_TRUE(eventually([&] { return !shares.mounted(dav); })) << output();
    EXPECT_TRUE(eventually([&] {
        return !shown([](const DumpNode& n) { return n.element_id.starts_with("server-volume:"); });
    })) << output();
    EXPECT_TRUE(eventually([&] { return !shown(sidebar_row("dav on 127.0.0.1")); })) << output();
    screenshot(*window, "connected-servers-after-eject.png");
    click_settled_node(id, [](const DumpNode& n) { return n.element_id == "server-done"; });
    EXPECT_TRUE(eventually([&] { return !shown(row_named("kept.txt")); })) << "the tab lists the share again";
    screenshot(*window, "share-after-sheet-eject.png");
}

// Shares that ask for a user name and password, signed in to through the
// Connect to Server sheet as a person does it.
class SigningInToShares : public SharesInTheWindow {
protected:
    vorna::testing::LoopbackShares shares{temp / "shares", {.user = "vornauser", .password = "s3cret pass"}};

    // Clicks into the sheet's field and types once the field has the keyboard. A click is
    // taken by the frame last drawn, so an unmasked field is read back from a drawn frame: the
    // Connect button a frame drawn before the address arrived holds is disabled.
    void type_into(const std::string& window, const std::string& field, const std::string& text) {
        const std::optional<DumpNode> box = settled_node([&](const DumpNode& n) { return n.element_id == field; });
        ASSERT_TRUE(box) << output();
        const auto inside = [&](const DumpNode& n) {
            return n.x >= box->x && n.y >= box->y && n.x + n.width <= box->x + box->width &&
                   n.y + n.height <= box->y + box->height;
        };
        ASSERT_TRUE(press_at(window, *box, "1"));
        ASSERT_TRUE(eventually([&] { return shown([&](const DumpNode& n) { return n.has_state("focused") && inside(n); }); }))
            << field << output();
        ASSERT_TRUE(xdotool({"type", "--delay", "5", text}));
        if (field == "server-password") return;
        ASSERT_TRUE(eventually([&] {
            return shown([&](const DumpNode& n) { return n.role == "textbox" && n.value == text && inside(n); });
        })) << field << " never showed " << text << output();
    }

    // The sheet's Connect, then what the window answered: the sheet gone or
    // its error message.
    void press_connect(const std::string& window) {
        click_settled_node(window, [](const DumpNode& n) { return n.element_id == "server-connect"; });
    }

    // The typed address asks for the user name and password; with them the
    // first Connect opens the share in the active tab.
    void sign_in(const std::string& window, const std::function<void()>& give_address, const std::string& name,
                 const std::string& file) {
        give_address();
        ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "server-password"; }))
            << "the sheet says: " << label_now("server-error") << " / " << label_now("server-progress") << output();
        type_into(window, "server-user", shares.user());
        type_into(window, "server-password", shares.password());
        const auto error = [](const DumpNode& n) { return n.element_id == "server-error"; };
        // The sheet may still say what it asked for (the user name and
        // password); the answer to this Connect is what replaces that.
        std::optional<std::string> asked;
        for (const DumpNode& n : latest_nodes())
            if (error(n)) asked = n.label;
        press_connect(window);
        const auto answered = [&](const DumpNode& n) { return error(n) && (!asked || n.label != *asked); };
        ASSERT_TRUE(eventually([&] {
            return shown(row_named(file)) || shown(answered) || (asked && !shown(error));
        })) << output();
        ASSERT_TRUE(eventually([&] { return shown(row_named(file)) || shown(error); })) << output();
        for (const DumpNode& n : latest_nodes())
            ASSERT_FALSE(error(n)) << "the first Connect after signing in: " << n.label;
        EXPECT_TRUE(eventually([&] { return shown(sidebar_row(name)); })) << output();
    }

    std::vector<DumpNode> tabs() const {
        std::vector<DumpNode> shown_tabs;
        for (const DumpNode& n : latest_nodes())
            if (n.role == "tab") shown_tabs.push_back(n);
        std::ranges::sort(shown_tabs, {}, &DumpNode::x);
        return shown_tabs;
    }
};

TEST_F(SigningInToShares, TheFirstConnectAfterSigningInOpensEachShareAndATabLeftOnAnEjectedShareListsItWhenItIsBack) {
    ASSERT_EQ(shares.failure(), "");
    const vorna::testing::LoopbackShare dav = shares.dav();
    const vorna::testing::LoopbackShare smb = shares.smb();
    std::ofstream(smb.served / "smb.txt") << "smb";
    std::ofstream(dav.served / "dav.txt") << "dav";
    RunningChild program = launch({start.string()}, {machine_mounts()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));

    // The first tab signs in to the SMB share, a second tab to the WebDAV one.
    const auto typed = [&](const std::string& address) {
        return [&, address] {
            click_settled_node(id, labelled("Network"));
            type_into(id, "server-address", address);
            press_connect(id);
        };
    };
    ASSERT_NO_FATAL_FAILURE(sign_in(id, typed(smb.typed), "share on 127.0.0.1", "smb.txt"));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+t"}));
    ASSERT_TRUE(eventually([&] { return tabs().size() == 2; })) << output();
    ASSERT_NO_FATAL_FAILURE(sign_in(id, typed(dav.typed), "dav on 127.0.0.1", "dav.txt"));
    screenshot(*window, "signed-in.png");

    // The SMB share is ejected under the first tab and comes back, signed in
    // again from Recent Servers in the second tab: the first lists it again.
    const std::optional<DumpNode> row = settled_node(sidebar_row("share on 127.0.0.1"));
    ASSERT_TRUE(row) << output();
    click_node(id, [&](const DumpNode& n) {
        const double middle = n.y + n.height / 2;
        return n.role == "button" && n.label == "Eject" && middle > row->y && middle < row->y + row->height;
    });
    EXPECT_TRUE(eventually([&] { return !shares.mounted(smb); })) << output();
    EXPECT_TRUE(eventually([&] { return !shown(sidebar_row("share on 127.0.0.1")); })) << output();
    const auto recent = [&] {
        click_settled_node(id, labelled("Network"));
        click_settled_node(id, [](const DumpNode& n) {
            return n.element_id.starts_with("server-recent:") && n.label.starts_with("smb://127.0.0.1:");
        });
    };
    ASSERT_NO_FATAL_FAILURE(sign_in(id, recent, "share on 127.0.0.1", "smb.txt"));
    const std::vector<DumpNode> both = tabs();
    ASSERT_EQ(both.size(), 2u) << output();
    ASSERT_TRUE(press_at(id, both.front(), "1"));
    EXPECT_TRUE(eventually([&] { return tabs().size() == 2 && tabs().front().has_state("selected"); })) << output();
    EXPECT_TRUE(eventually([&] { return shown(row_named("smb.txt")); })) << "the first tab lists the share again";
    screenshot(*window, "share-back.png");
}

TEST_F(SharesInTheWindow, TabsOnSharesStayOutOfTheSavedWorkspace) {
    vorna::testing::LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    RunningChild program = launch({shares.smb().mounted.string()}, {machine_mounts()});
    ASSERT_TRUE(window_of(program.pid())) << output();
    ASSERT_TRUE(find_node(sidebar_row("share on 127.0.0.1"))) << output();
    ASSERT_TRUE(find_node(sidebar_row("dav on 127.0.0.1"))) << output();
    // Later launches hand their folders over; the window opens a tab for each.
    for (const fs::path& folder : {shares.dav().mounted, start}) {
        const auto handed = vorna::testing::run_child({VORNA_EXPLORER_PATH, folder.string()}, options({machine_mounts()}));
        EXPECT_EQ(handed.exit_code, 0) << handed.err;
    }
    EXPECT_TRUE(eventually([&] { return shown_tabs() == 3; })) << output();
    EXPECT_TRUE(eventually([&] {
        auto panes = saved_panes();
        return panes && current_folder(panes->front()) == start.string();
    })) << read_text(temp / "data" / "explorer" / "workspace.json");
    const std::string saved = read_text(temp / "data" / "explorer" / "workspace.json");
    EXPECT_EQ(saved.find("gvfs"), std::string::npos) << saved;
}

} // namespace
} // namespace vorna::ui::e2e
