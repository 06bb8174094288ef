// The Connect to Server and Network sheets in a window on the kelv test
// platform: a fake gio first on PATH mounts servers to real folders, a
// mount-table file lists the network file systems, and a remote service that
// browses stands in for a system with network browsing.
#include "ui/explorer/remote_connect.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>

#include "core/remote/connected_places.h"
#include "core/text/text_ids.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/connect_server_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/network_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sidebar/place_services.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using core::RemoteError;
using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::read_file;
using vorna::testing::TempFolder;

constexpr std::string_view typed_password = "pa ss;'w0rd";

class RemoteSheetsTest : public ::testing::Test {
  protected:
    TempFolder temp;
    fs::path home = temp.make_folder("home");
    fs::path mounted = temp.make_folder("mnt/share");
    ScopedEnv home_env{"HOME", home.string()};
    ScopedEnv path_env{"PATH", (temp / "bin").string() + ":" + std::getenv("PATH")};
    fs::path table = temp.write_file("mounts", "/dev/sda1 / ext4 rw 0 0\n");
    ExplorerHarness h{temp / "data"};

    RemoteSheetsTest() {
        // gio mount: "ask" asks for a user name and a password and notes the
        // answers; "fail" fails; anything else mounts. gio info knows the
        // URLs mounted so far, all at the one prepared folder.
        const fs::path gio = temp.write_file(
            "bin/gio", "#!/bin/sh\n"
                       "dir='" +
                           temp.path().string() +
                           "'\n"
                           "printf '%s\\n' \"$*\" >> \"$dir/args\"\n"
                           "case \"$1\" in\n"
                           "mount) case \"$(cat \"$dir/mode\" 2>/dev/null)\" in\n"
                           "  ask) printf 'User: '; read u || exit 2; printf 'Password: '; read p || exit 2\n"
                           "       printf '%s %s|%s\\n' \"$2\" \"$u\" \"$p\" >> \"$dir/answers\";;\n"
                           "  fail) echo 'gio: no route to host' >&2; exit 2;;\n"
                           "  esac\n"
                           "  echo \"$2\" >> \"$dir/mounted\";;\n"
                           "info) grep -qxF \"$2\" \"$dir/mounted\" 2>/dev/null || exit 2\n"
                           "  printf 'display name: share\\n  local path: %s\\n' '" +
                           mounted.string() +
                           "';;\n"
                           "esac\n");
        fs::permissions(gio, fs::perms::owner_all);
        h.services.places =
            std::make_shared<const PlaceServices>(PlaceServices::Options{.table_path = table.string(), .gio = {}});
    }

    void mode(std::string_view m) { temp.write_file("mode", m); }
    std::string gio_runs() const { return fs::exists(temp / "args") ? read_file(temp / "args") : ""; }
    std::string answers() const { return fs::exists(temp / "answers") ? read_file(temp / "answers") : ""; }
    fs::path recent_store() const { return temp / "data" / "explorer" / "recent-servers.json"; }

    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    void click(std::string_view id) { h.t.click_id(h.last_window, id); }

    template <class F> void act(const kelv::Entity<ExplorerView>& view, F f) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { f(v, cx); });
    }
    // Acts and draws a frame, leaving the work it queued (a connect) waiting.
    template <class F> void act_and_draw(const kelv::Entity<ExplorerView>& view, F f) {
        view.update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { f(v, cx); });
        h.t.platform_window(h.last_window).simulate_frame_request();
    }
    void open_sheet(const kelv::Entity<ExplorerView>& view) {
        act(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_connect_dialog(v, cx); });
    }
    void type(const kelv::Entity<ExplorerView>& view, std::size_t slot, std::string text) {
        act(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            ASSERT_TRUE(v.sheets->sheet_inputs.at(slot)) << "no field " << slot;
            v.sheets->sheet_inputs.at(slot)->set_text(std::move(text));
            cx.notify();
        });
    }
    void connect(const kelv::Entity<ExplorerView>& view, std::string address) {
        type(view, 0, std::move(address));
        act(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    }
    const core::RemoteDialog& dialog(const kelv::Entity<ExplorerView>& view) { return h.read(view).remote->dialog; }
};

TEST_F(RemoteSheetsTest, ASignInAskedByTheServerGoesOnlyToThatServerAndOpensTheMountedFolder) {
    auto view = h.open(home.string());
    open_sheet(view);
    ASSERT_TRUE(h.read(view).sheet->is<sheet::ConnectToServer>());
    EXPECT_TRUE(shown("server-address"));
    EXPECT_TRUE(shown("server-connect"));
    EXPECT_TRUE(shown("server-done"));
    EXPECT_FALSE(shown("server-cancel"));
    EXPECT_FALSE(shown("server-user"));
    EXPECT_FALSE(shown("server-guest")) << "this system makes no guest connections";
    EXPECT_FALSE(shown("server-recent:0"));
    EXPECT_FALSE(shown("server-volume:0"));

    // The server asks; without a user name the attempt ends with the sign-in fields.
    mode("ask");
    connect(view, "smb://Server/share");
    EXPECT_EQ(dialog(view).message, RemoteError{RemoteError::CredentialsRequired{}}.to_message());
    EXPECT_TRUE(shown("server-user"));
    EXPECT_TRUE(shown("server-password"));
    EXPECT_TRUE(shown("server-error"));
    EXPECT_EQ(answers(), "");

    // What is typed for that server is not sent to another one.
    type(view, 1, "me");
    type(view, 2, std::string(typed_password));
    connect(view, "smb://server/other");
    EXPECT_EQ(answers(), "") << "another share gets no credentials";
    EXPECT_EQ(dialog(view).pending_url, "smb://server/other");

    // The server that asked last gets them, the mount opens and is remembered.
    act(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    EXPECT_EQ(answers(), "smb://server/other me|" + std::string(typed_password) + "\n");
    EXPECT_FALSE(h.read(view).sheet) << "the sheet closes on success";
    EXPECT_EQ(h.location(view), mounted.string());
    EXPECT_EQ(read_file(recent_store()), R"(["smb://server/other"])");
    EXPECT_EQ(gio_runs().find(typed_password), std::string::npos) << gio_runs();

    // Opened again, the sheet lists the server; its row connects at once.
    mode("ok");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{home.string()}}}});
    open_sheet(view);
    EXPECT_FALSE(shown("server-user")) << "a new opening forgets the sign-in";
    ASSERT_TRUE(shown("server-recent:0"));
    click("server-recent:0");
    EXPECT_EQ(h.location(view), mounted.string());
    EXPECT_FALSE(h.read(view).sheet);
}

// A WebDAV server is remembered once for all its folders, by the address last
// used on it (its share may live below the root); an SMB address with its
// share and path.
TEST_F(RemoteSheetsTest, RecentServersKeepWhatReconnectsToTheServer) {
    mode("ok");
    auto view = h.open(home.string());
    const struct {
        std::string typed;
        std::string kept;
    } cases[] = {
        {"https://dav.example/team/docs", "https://dav.example/team/docs"},
        {"smb://server/share/sub", "smb://server/share/sub"},
        {"HTTPS://dav.example/other", "https://dav.example/other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open_sheet(view);
        connect(view, c.typed);
        EXPECT_EQ(h.location(view), mounted.string());
        EXPECT_EQ(dialog(view).recent_servers.front(), c.kept);
    }
    EXPECT_EQ(read_file(recent_store()), R"(["https://dav.example/other","smb://server/share/sub"])");

    // Removing the first row moves the next one up into its place.
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{home.string()}}}});
    open_sheet(view);
    click("server-forget:0");
    EXPECT_EQ(read_file(recent_store()), R"(["smb://server/share/sub"])");
    EXPECT_TRUE(shown("server-recent:0"));
    EXPECT_FALSE(shown("server-recent:1"));
}

TEST_F(RemoteSheetsTest, AnAddressThatDoesNotParseShowsWhyAndStartsNothing) {
    auto view = h.open(home.string());
    open_sheet(view);
    for (const std::string& address : {std::string(), std::string("   "), "smb://server/" + std::string(2036, 'a'),
                                       std::string("ftp://server/share")}) {
        SCOPED_TRACE(address.size());
        connect(view, address);
        EXPECT_EQ(dialog(view).message, RemoteError{RemoteError::InvalidAddress{}}.to_message());
        EXPECT_TRUE(shown("server-error"));
        EXPECT_FALSE(dialog(view).connecting);
        EXPECT_TRUE(h.read(view).sheet) << "the sheet stays open";
    }
    EXPECT_EQ(gio_runs(), "");
    // Blanks leave Connect off; Enter in the field still submits them.
    open_sheet(view);
    type(view, 0, "  ");
    click("server-connect");
    EXPECT_FALSE(dialog(view).message);
    h.t.key(h.last_window, "enter");
    EXPECT_EQ(dialog(view).message, RemoteError{RemoteError::InvalidAddress{}}.to_message());
}

// While an attempt runs the sheet shows it; whatever ends the wait first,
// the attempt's late success opens nothing and records nothing.
TEST_F(RemoteSheetsTest, AnAttemptLeftBeforeItsResultChangesNothingWhenTheResultArrives) {
    temp.write_file("data/explorer/recent-servers.json", R"(["smb://old/share"])");
    mode("ok");
    auto view = h.open(home.string());
    struct Case {
        std::string_view name;
        void (*leave)(ExplorerView&, ExplorerView::Cx&);
        bool sheet_stays;
    };
    const Case cases[] = {
        {"cancel", [](ExplorerView& v, ExplorerView::Cx& cx) { cancel_remote_attempt(v, cx); }, true},
        {"done", [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); }, false},
        {"another sheet",
         [](ExplorerView& v, ExplorerView::Cx& cx) {
             vorna::ui::open_sheet(v, sheet::Message{"t", "d"}, cx);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(temp / "args");
        open_sheet(view);
        type(view, 0, "smb://new/share");
        act_and_draw(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            submit_server_address(v, cx);
            submit_server_address(v, cx);                    // a second press finds the sheet busy
            connect_recent_server(v, "smb://old/share", cx); // as does a recent server
            open_connected_folder(v, mounted.string(), cx);  // and a connected one
        });
        EXPECT_TRUE(shown("server-cancel"));
        EXPECT_TRUE(shown("server-progress"));
        EXPECT_FALSE(shown("server-connect"));
        EXPECT_TRUE(shown("server-recent:0")) << "dimmed, still drawn";
        act_and_draw(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { c.leave(v, cx); });
        h.t.run_until_parked();
        EXPECT_EQ(gio_runs(), "mount smb://new/share\ninfo smb://new/share\n") << "one attempt, not stopped";
        EXPECT_EQ(h.location(view), home.string());
        EXPECT_EQ(read_file(recent_store()), R"(["smb://old/share"])");
        EXPECT_FALSE(dialog(view).message);
        EXPECT_FALSE(dialog(view).connecting);
        EXPECT_EQ(h.read(view).sheet && h.read(view).sheet->is<sheet::ConnectToServer>(), c.sheet_stays);
        if (h.read(view).sheet) act(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    }

    // Removing a recent server works while an attempt runs.
    open_sheet(view);
    type(view, 0, "smb://new/share");
    act_and_draw(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        submit_server_address(v, cx);
        forget_recent_server(v, "smb://old/share", cx);
    });
    EXPECT_EQ(read_file(recent_store()), "[]");
    h.t.run_until_parked();
    EXPECT_EQ(read_file(recent_store()), R"(["smb://new/share"])");
}

TEST_F(RemoteSheetsTest, ConnectedServersComeFromTheMountTableAndOpenTheirFolder) {
    const fs::path dav = temp.make_folder("dav");
    const fs::path cifs = temp.make_folder("cifs");
    temp.write_file("mounts", "/dev/sda1 / ext4 rw 0 0\nhttps://dav.example/ " + dav.string() +
                                  " davfs rw 0 0\n//srv/share " + cifs.string() + " cifs rw 0 0\n");
    auto view = h.open(home.string());
    ASSERT_EQ(h.read(view).remote->connected.size(), 2U);
    const core::ConnectedPlaces& places = core::connected_places();
    const auto remote = [&](const fs::path& path) {
        return places.path_on_remote_place(places.stale_generation(),
                                           core::Location{core::Location::Folder{(path / "sub").string()}});
    };
    EXPECT_TRUE(remote(dav)) << "a WebDAV mount is a remote root";
    EXPECT_FALSE(remote(cifs));

    // Thirty seconds later the same table redraws nothing.
    const std::uint64_t renders = h.read(view).render_count;
    h.t.advance_clock(std::chrono::seconds(31));
    EXPECT_EQ(h.read(view).render_count, renders);

    open_sheet(view);
    ASSERT_TRUE(shown("server-volume:0"));
    ASSERT_TRUE(shown("server-volume:1"));
    EXPECT_FALSE(shown("server-volume:2"));

    // A folder that has gone: the reason, and the sheet stays.
    fs::remove(dav);
    click("server-volume:0");
    EXPECT_EQ(dialog(view).message, core::LocalizedMessage(core::text::connected_folder_not_opened));
    EXPECT_TRUE(h.read(view).sheet);
    click("server-volume:1");
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(h.location(view), cifs.string());
}

// A system that browses the network, with the search's answers given by the test.
class BrowsingService : public platform::RemoteService {
  public:
    struct Script {
        std::mutex mutex;
        std::deque<platform::BrowseFailure> start_failures; // the next starts fail so
        std::vector<platform::NetworkComputer> found;
        std::optional<core::RemoteServer> resolved; // every computer's address
        int polls = 0;
        int resolves = 0;
    };
    explicit BrowsingService(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    bool can_browse_network() const override { return true; }
    std::expected<std::unique_ptr<platform::NetworkBrowser>, platform::BrowseFailure>
    start_network_browser() const override {
        std::lock_guard lock(script_->mutex);
        if (!script_->start_failures.empty()) {
            const platform::BrowseFailure failure = script_->start_failures.front();
            script_->start_failures.pop_front();
            return std::unexpected(failure);
        }
        return std::make_unique<Browser>(script_);
    }
    std::optional<core::RemoteServer> resolve_computer(const platform::NetworkComputer&) const override {
        std::lock_guard lock(script_->mutex);
        ++script_->resolves;
        return script_->resolved;
    }

  private:
    struct Browser : platform::NetworkBrowser {
        explicit Browser(std::shared_ptr<Script> s) : script(std::move(s)) {}
        platform::BrowseResult poll(std::chrono::milliseconds) override {
            std::lock_guard lock(script->mutex);
            ++script->polls;
            return script->found;
        }
        std::shared_ptr<Script> script;
    };
    std::shared_ptr<Script> script_;
};

class NetworkSheetTest : public RemoteSheetsTest {
  protected:
    std::shared_ptr<BrowsingService::Script> script = std::make_shared<BrowsingService::Script>();
    NetworkSheetTest() { h.services.remote = std::make_shared<const BrowsingService>(script); }

    NetworkStatus status(const kelv::Entity<ExplorerView>& view) { return h.read(view).remote->network_status; }
    int polls() {
        std::lock_guard lock(script->mutex);
        return script->polls;
    }
};

TEST_F(NetworkSheetTest, NothingFoundIsSearchingForFiveSecondsThenNoComputers) {
    auto view = h.open(home.string());
    click("row:network");
    ASSERT_TRUE(h.read(view).sheet->is<sheet::NetworkComputers>());
    EXPECT_EQ(status(view).kind, NetworkStatus::searching);
    ASSERT_TRUE(shown("network-status"));
    const std::uint64_t renders = h.read(view).render_count;
    for (int i = 0; i < 9; ++i)
        h.t.advance_clock(std::chrono::milliseconds(500));
    EXPECT_EQ(status(view).kind, NetworkStatus::searching);
    EXPECT_EQ(h.read(view).render_count, renders) << "the same status again draws nothing";
    h.t.advance_clock(std::chrono::milliseconds(500));
    h.t.advance_clock(std::chrono::milliseconds(500));
    EXPECT_EQ(status(view).kind, NetworkStatus::nothing_found);

    // Done ends the search at the end of its cycle.
    click("network-done");
    h.t.advance_clock(std::chrono::milliseconds(500));
    const int after_close = polls();
    h.t.advance_clock(std::chrono::seconds(3));
    EXPECT_EQ(polls(), after_close);
}

TEST_F(NetworkSheetTest, AFailedSearchIsRetriedAndItsListReplacesTheFailure) {
    script->start_failures = {{.access_refused = false, .code = -2}, {.access_refused = true, .code = 7}};
    script->found = {{.name = "nas", .target = "nas.local", .kind = 2}, {.name = "printer", .target = "p", .kind = 1}};
    auto view = h.open(home.string());
    act(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_special_place(v, true, cx); });
    EXPECT_EQ(status(view), (NetworkStatus{NetworkStatus::failed, -2}));
    h.t.advance_clock(std::chrono::seconds(2));
    EXPECT_EQ(status(view).kind, NetworkStatus::refused);
    EXPECT_FALSE(shown("network-computers"));
    h.t.advance_clock(std::chrono::seconds(2));
    EXPECT_EQ(status(view).kind, NetworkStatus::found);
    EXPECT_TRUE(shown("network-computer:0"));
    EXPECT_TRUE(shown("network-computer:1"));

    // The default service resolves no computer: the reason, and the rows work again.
    click("network-computer:0");
    EXPECT_EQ(dialog(view).message, core::LocalizedMessage(core::text::computer_address_not_found));
    EXPECT_FALSE(h.read(view).remote->network_open_busy);
    EXPECT_TRUE(shown("network-error"));
}

TEST_F(NetworkSheetTest, AComputerResolvedToAnAddressConnectsLikeATypedOne) {
    script->found = {{.name = "nas", .target = "nas.local", .kind = 2},
                     {.name = "tv", .target = "tv.local", .kind = 2}};
    script->resolved = core::parse_remote_address("smb://nas/share");
    mode("ok");
    auto view = h.open(home.string());
    act(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_special_place(v, true, cx); });
    ASSERT_TRUE(shown("network-computer:1"));

    // While one row's request runs, another row does nothing; Cancel drops the answer.
    act_and_draw(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_network_computer(v, script->found[0], cx);
        open_network_computer(v, script->found[1], cx);
    });
    EXPECT_TRUE(shown("network-cancel"));
    EXPECT_TRUE(shown("network-progress"));
    act_and_draw(view, [](ExplorerView& v, ExplorerView::Cx& cx) { cancel_remote_attempt(v, cx); });
    h.t.run_until_parked();
    EXPECT_EQ(script->resolves, 1);
    EXPECT_EQ(gio_runs(), "") << "the cancelled answer connects nothing";
    EXPECT_TRUE(h.read(view).sheet->is<sheet::NetworkComputers>());
    EXPECT_FALSE(shown("network-cancel"));

    click("network-computer:0");
    EXPECT_EQ(gio_runs(), "mount smb://nas/share\ninfo smb://nas/share\n");
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(h.location(view), mounted.string());
    EXPECT_EQ(read_file(recent_store()), R"(["smb://nas/share"])");
}

TEST_F(NetworkSheetTest, ASecondSearchStopsTheFirst) {
    auto view = h.open(home.string());
    act(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        open_special_place(v, true, cx);
        open_special_place(v, true, cx);
    });
    const int before = polls();
    for (int i = 0; i < 4; ++i)
        h.t.advance_clock(std::chrono::milliseconds(500));
    EXPECT_EQ(polls() - before, 4) << "one poll a cycle: the first search has ended";
}

} // namespace
} // namespace vorna::ui
