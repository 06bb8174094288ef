// The shell's rules and small pieces, on the kelv test platform and real folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "core/actions/action_table.h"
#include "core/app/app_menu.h"
#include "core/text/ui_text.h"
#include "kelv/testing/test_app.h"
#include "platform/app_env/instance_log.h"
#include "test_support/temp_folder.h"
#include "testing/x11_app.h"
#include "ui/explorer/app_actions.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/shell/about_window.h"
#include "ui/menus/application_menu.h"
#include "ui/shell/app_menu.h"
#include "ui/shell/app_setup.h"
#include "ui/shell/background_tasks.h"
#include "ui/shell/instance_requests.h"
#include "ui/shell/last_window.h"
#include "ui/shell/launch.h"
#include "ui/shell/start_up.h"
#include "ui/shell/windows.h"

namespace vorna::ui {
namespace {

using Kind = LaunchRequest::Kind;
using vorna::testing::TempFolderTest;

TEST(LaunchRequestText, ParsesTheThreeForms) {
    const struct {
        std::string text;
        LaunchRequest expected;
    } cases[] = {
        {"reveal:/tmp/a", {Kind::Reveal, "/tmp/a"}},
        {"reveal:tmp/a", {Kind::Plain, "reveal:tmp/a"}},
        {"reveal:", {Kind::Plain, "reveal:"}},
        {"open:/", {Kind::Open, "/"}},
        {"open:", {Kind::Plain, "open:"}},
        {"/d/f.txt", {Kind::Plain, "/d/f.txt"}},
        {"", {Kind::Plain, ""}},
    };
    for (const auto& c : cases) {
        const LaunchRequest parsed = LaunchRequest::parse(c.text);
        EXPECT_EQ(parsed, c.expected) << c.text;
        EXPECT_EQ(parsed.to_message(), c.text) << "the text form goes back to what was parsed";
    }
}

TEST(LaunchRequestText, MakesPathsAbsoluteLexically) {
    vorna::testing::TempFolder folder;
    const std::string cwd = folder.path().string();
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    const struct {
        std::string path;
        std::optional<std::string> expected;
    } cases[] = {
        {"docs/../x", cwd + "/docs/../x"},
        {"./a//b/.", cwd + "/a/b"},
        {"/a/b/", "/a/b/"},
        {"//server/x", "//server/x"},
        {"///a", "/a"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<LaunchRequest> absolute = LaunchRequest{Kind::Reveal, c.path}.into_absolute();
        EXPECT_EQ(absolute ? std::optional(absolute->path) : std::nullopt, c.expected) << c.path;
        if (absolute) {
            EXPECT_EQ(absolute->kind, Kind::Reveal);
        }
    }
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
}

TEST_F(TempFolderTest, StartTargetsOpenFoldersAndRevealEverythingElse) {
    const std::string folder = temp.make_folder("d").string();
    const std::string file = temp.write_file("d/f.txt", "x").string();
    const struct {
        std::optional<LaunchRequest> request;
        std::optional<StartTarget> expected;
    } cases[] = {
        {LaunchRequest{Kind::Plain, folder}, StartTarget{folder, std::nullopt}},
        {LaunchRequest{Kind::Plain, file}, StartTarget{folder, LaunchRequest{Kind::Reveal, file}}},
        {LaunchRequest{Kind::Open, file}, StartTarget{folder, LaunchRequest{Kind::Open, file}}},
        {LaunchRequest{Kind::Reveal, folder + "/missing"},
         StartTarget{folder, LaunchRequest{Kind::Reveal, folder + "/missing"}}},
        {LaunchRequest{Kind::Plain, folder + "/gone/x"}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_start_target(c.request), c.expected);
}

TEST_F(TempFolderTest, ALaunchRequestIsKeptOnlyWhenItsPathExists) {
    const std::string file = temp.write_file("f.txt", "x").string();
    const char* with_file[] = {"vorna-explorer", nullptr};
    std::string reveal = "reveal:" + file;
    with_file[1] = reveal.c_str();
    EXPECT_EQ(launch_request_from_args(2, with_file), (LaunchRequest{Kind::Reveal, file}));
    std::string missing = "open:" + file + ".missing";
    with_file[1] = missing.c_str();
    EXPECT_EQ(launch_request_from_args(2, with_file), std::nullopt);

    testing::ScopedEnv start("VORNA_EXPLORER_START", file);
    const char* bare[] = {"vorna-explorer"};
    EXPECT_EQ(launch_request_from_args(1, bare), (LaunchRequest{Kind::Plain, file}));
}

TEST(RunLanguage, FollowsOnlyAnExactCodeOrTheLocale) {
    testing::ScopedEnv data("VORNA_DATA_DIR", "/nonexistent-data");
    testing::ScopedEnv all("LC_ALL", std::nullopt);
    testing::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    const struct {
        std::optional<std::string> lang;
        std::optional<std::string> locale;
        core::UiLanguage expected;
    } cases[] = {
        {"en", std::nullopt, core::UiLanguage::English},      {"EN", "de_DE.UTF-8", core::UiLanguage::German},
        {"en_US", "ja_JP.UTF-8", core::UiLanguage::Japanese}, {std::nullopt, std::nullopt, core::UiLanguage::Korean},
        {std::nullopt, "C.UTF-8", core::UiLanguage::Korean},
    };
    for (const auto& c : cases) {
        testing::ScopedEnv lang("VORNA_LANG", c.lang);
        testing::ScopedEnv locale("LANG", c.locale);
        EXPECT_EQ(run_language(), c.expected) << c.lang.value_or("-") << " " << c.locale.value_or("-");
    }
}

TEST(StartUp, ADisplayThatWentAwayIsABrokenConnectionNotTheEndOfTheProgram) {
    auto server = vorna::testing::Xvfb::start({.width = 320, .height = 240});
    ASSERT_TRUE(server) << server.error();
    EXPECT_TRUE(vorna::testing::ends_well_in_forked_child([&server] {
        // As the program starts: with SIGPIPE's default, which this test
        // program leaves while its private server runs.
        ::signal(SIGPIPE, SIG_DFL);
        ignore_broken_pipes();
        const auto drawn = vorna::testing::draw_to_a_display_that_went_away(*server);
        return !drawn && drawn.error().chain() ==
                             "X11 flush failed: X11 connection: IOError: the connection to the X server broke";
    }));
}

TEST(LastWindowRule, QuitOnCloseValues) {
    const struct {
        std::optional<std::string_view> value;
        bool scripted;
        bool expected;
    } cases[] = {
        {std::nullopt, false, false}, {std::nullopt, true, true}, {"", false, false}, {"", true, false},
        {"0", true, false},           {"1", false, true},         {"x", false, true}, {"no", false, true},
        {"00", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quit_on_close(c.value, c.scripted), c.expected) << c.value.value_or("(absent)") << " " << c.scripted;
    }
}

TEST(StopRules, TheLauncherExitStaysWaitsOrQuits) {
    EXPECT_EQ(decide_launcher_stop(true, 3), StopDecision::Stay);
    EXPECT_EQ(decide_launcher_stop(false, 1), StopDecision::Wait);
    EXPECT_EQ(decide_launcher_stop(false, 0), StopDecision::Quit);
    EXPECT_EQ(stop_reason_text({StopReason::Tag::Signal, 15}), "Signal(15)");
    EXPECT_EQ(stop_reason_text({StopReason::Tag::LauncherExited, 0}), "LauncherExited");
}

// The menu bar is the application menu, then the core model's menus in the run's language, of the
// style the shortcut profile picks; the model's own test pins what each style holds.
TEST(AppMenus, TheBarIsTheModelOfTheShortcutProfilesStyle) {
    using P = core::ShortcutProfile;
    using S = core::PlatformStyle;
    const std::pair<P, S> profiles[] = {{P::mac, S::mac}, {P::windows, S::windows}, {P::custom, S::linux}};
    for (const auto& [profile, style] : profiles) {
        SCOPED_TRACE(core::shortcut_profile_name(profile));
        const std::vector<kelv::Menu> menus = build_app_menus(core::UiLanguage::German, profile);
        const std::vector<core::Menu> model = core::app_menu_model(style);
        ASSERT_EQ(menus.size(), model.size() + 1);
        for (std::size_t m = 0; m < model.size(); ++m) {
            const kelv::Menu& menu = menus[m + 1];
            EXPECT_EQ(menu.name, core::ui_text(core::UiLanguage::German, model[m].title));
            ASSERT_EQ(menu.items.size(), model[m].entries.size()) << menu.name;
            for (std::size_t i = 0; i < menu.items.size(); ++i) {
                const core::MenuEntry& entry = model[m].entries[i];
                const auto* item = std::get_if<kelv::MenuItem::ActionItem>(&menu.items[i].item);
                if (entry.is_separator()) {
                    EXPECT_TRUE(std::holds_alternative<kelv::MenuItem::Separator>(menu.items[i].item)) << menu.name << " " << i;
                    continue;
                }
                ASSERT_NE(item, nullptr) << menu.name << " " << i;
                EXPECT_EQ(item->name, core::ui_text(core::UiLanguage::German, entry.text()));
                EXPECT_EQ(item->action.as<actions::AppCommand>()->id, core::action_row(*entry.action).key_name)
                    << *entry.action;
            }
        }
    }
    // The styles differ, so the profile is seen (mac has no Cut Files, windows no Move Items Here).
    EXPECT_NE(build_app_menus(core::UiLanguage::English, P::mac), build_app_menus(core::UiLanguage::English, P::windows));

    const kelv::Menu app_menu = build_app_menus(core::UiLanguage::English, P::windows).front();
    EXPECT_EQ(app_menu.name, "Vorna");
    // No panel program beside the test executable: no Settings and no separator of its own.
    ASSERT_EQ(app_menu.items.size(), 10u);
    EXPECT_EQ(std::count_if(
                  app_menu.items.begin(), app_menu.items.end(),
                  [](const kelv::MenuItem& i) { return std::holds_alternative<kelv::MenuItem::Separator>(i.item); }),
              3);
    const auto settings_in = [](const std::vector<AppMenuEntry>& entries) {
        return std::ranges::count_if(entries, [](const AppMenuEntry& e) { return e.action == core::ActionId::Settings; });
    };
    EXPECT_EQ(settings_in(app_menu_entries(true, false)), 1);
    EXPECT_EQ(app_menu_entries(true, false).size(), 12u);
    EXPECT_EQ(settings_in(app_menu_entries(false, false)), 0);
    EXPECT_EQ(app_menu_entries(false, true).size(), 12u) << "the undo of Use as Default, in Settings' place";
}

TEST(AppActions, UnitActionsBuildFromAnyDataButTheMenuCommandNever) {
    kelv::TestApp t;
    register_app_actions(t.app());
    EXPECT_TRUE(t.app().build_action("vorna_explorer_app::Settings", "null"));
    auto command = t.app().build_action("vorna_explorer_menu::AppCommand", "{}");
    ASSERT_FALSE(command);
    EXPECT_EQ(command.error().message, "vorna_explorer_menu::AppCommand cannot be built from JSON");
}

TEST(AboutWindow, OpensOnceAndAgainAfterItsClose) {
    kelv::TestApp t;
    open_about_window(t.app());
    EXPECT_TRUE(t.app().windows().empty()) << "nothing without the host";
    t.app().set_global(AboutHost{.about = std::nullopt, .language = core::UiLanguage::English});
    open_about_window(t.app());
    open_about_window(t.app());
    t.run_until_parked();
    ASSERT_EQ(t.app().windows().size(), 1u);
    const kelv::WindowId first = t.app().windows().front();
    t.app().close_window(first); // closed as the window manager would: the record stays
    open_about_window(t.app());
    t.run_until_parked();
    ASSERT_EQ(t.app().windows().size(), 1u);
    EXPECT_NE(t.app().windows().front(), first);

    // Its Close button closes it and empties the record, dropping the view it held.
    ASSERT_TRUE(t.app().try_global<AboutHost>()->about);
    t.click_id(t.app().windows().front(), "about-close");
    t.run_until_parked();
    EXPECT_TRUE(t.app().windows().empty());
    EXPECT_FALSE(t.app().try_global<AboutHost>()->about);
}

TEST_F(TempFolderTest, OpenUrlsBecomeRequestsInOrder) {
    const std::string folder = temp.make_folder("a b").string();
    const std::string file = temp.write_file("a b/f.txt", "x").string();
    auto [sender, receiver] = kelv::unbounded<LaunchRequest>();
    queue_open_urls({"file://" + temp.path().string() + "/a%20b", "https://example.com/x", "file://localhost" + file,
                     "file://" + temp.path().string() + "/missing"},
                    sender);
    std::vector<LaunchRequest> got;
    while (auto r = receiver.try_recv())
        got.push_back(*r);
    EXPECT_EQ(got,
              (std::vector<LaunchRequest>{
                  {Kind::Plain, folder}, {Kind::Reveal, file}, {Kind::Reveal, temp.path().string() + "/missing"}}));
}

// Run from a folder that holds "C:/Users" and a relative "inner": a drive
// path, read as a path, would name an item inside the working folder, and a
// name that is not UTF-8 cannot be kept in the window's records; neither
// gives a request. The scheme reads in any case.
TEST_F(TempFolderTest, OpenUrlsOfADrivePathOrANameThatIsNotUtf8GiveNoRequest) {
    temp.make_folder("C:/Users");
    const std::string raw = temp.make_folder("caf\xE9").string();
    const std::string colon = temp.make_folder("C:").string();
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    auto [sender, receiver] = kelv::unbounded<LaunchRequest>();
    queue_open_urls({"file:///C:/Users", "file:///C:%5CUsers", "file://" + temp.path().string() + "/caf%E9",
                     "FILE://" + temp.path().string() + "/C:"},
                    sender);
    std::filesystem::current_path(was);
    std::vector<LaunchRequest> got;
    while (auto r = receiver.try_recv())
        got.push_back(*r);
    EXPECT_EQ(got, (std::vector<LaunchRequest>{{Kind::Plain, colon}})) << "not " << raw;
}

TEST_F(TempFolderTest, ASecondLaunchsRequestOpensATabInTheFirstWindow) {
    testing::ExplorerHarness h(temp.make_folder("data"));
    const std::string folder = temp.make_folder("d").string();
    const std::string file = temp.write_file("d/f.txt", "x").string();
    kelv::Entity<ExplorerView> view = h.open(temp.path().string());
    h.t.app().set_global(Views{{{h.last_window, view.downgrade()}}});

    handle_instance_request("reveal:" + file, h.services, h.t.app());
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).screen.workspace.panes.front().tabs.size(), 2u);
    EXPECT_EQ(h.read(view).focused_folder(), folder);

    handle_instance_request("open:" + folder + "/missing", h.services, h.t.app());
    handle_instance_request(std::nullopt, h.services, h.t.app());
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).screen.workspace.panes.front().tabs.size(), 2u) << "a missing path opens no tab";

    // A second launch hands over absolute paths; a relative one is not read
    // against this program's working folder.
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    handle_instance_request("d", h.services, h.t.app());
    std::filesystem::current_path(was);
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).screen.workspace.panes.front().tabs.size(), 2u) << "a relative path opens no tab";

    handle_instance_request("cmd:quit", h.services, h.t.app());
    EXPECT_TRUE(h.t.platform().quit_requested());
}

// A root window takes its start-up steps before it is first drawn: its first
// frame already holds the download offer and the search field, rather than a
// frame without them that is drawn again at once.
TEST_F(TempFolderTest, ARootWindowsFirstFrameHoldsTheDownloadOfferAndTheSearchField) {
    testing::ScopedEnv home{"HOME", temp.make_folder("home").string()};
    testing::ScopedEnv data{"VORNA_DATA_DIR", (temp.path() / "data").string()};
    testing::ScopedEnv unscripted{"VORNA_UI_SCRIPT", std::nullopt};
    testing::ScopedEnv offered{"VORNA_DEV_NO_STARTUP_OFFER", std::nullopt};
    temp.write_file("data/explorer/index-settings.json", R"({"onboarded": true})");
    testing::ExplorerHarness h(temp.path() / "data");
    kelv::App& app = h.t.app();
    app.set_global(OptionalDownloads{.states = [] {
        return core::PromptInput{.availability = core::SemanticAvailability::download_required, .model_bytes = 1 << 20};
    }});
    ASSERT_TRUE(open_root_window(app, temp.make_folder("place").string(), h.services, false));
    const kelv::WindowId window = app.windows().back();
    h.t.dispatcher().run_until_parked(); // what the opening posted; no frame yet
    ASSERT_EQ(h.t.platform_window(window).frames_drawn(), 0);

    h.t.platform_window(window).simulate_frame_request();
    ASSERT_EQ(h.t.platform_window(window).frames_drawn(), 1);
    EXPECT_TRUE(h.t.bounds_of(window, "semantic-prompt:install")) << "the offer is in the first frame";
    EXPECT_TRUE(h.t.bounds_of(window, "search:input")) << "so is the search field";
    h.t.advance_clock(std::chrono::seconds(10)); // the start's later looks (FFmpeg, the offer's state) end
}

TEST_F(TempFolderTest, TheInstanceLogAppendsLinesOnlyWhereTheVariableSays) {
    {
        testing::ScopedEnv unset("VORNA_LOG", std::nullopt);
        platform::instance_log("nothing");
    }
    {
        testing::ScopedEnv missing("VORNA_LOG", (temp / "no-folder" / "log").string());
        platform::instance_log("nothing");
        EXPECT_FALSE(std::filesystem::exists(temp / "no-folder"));
    }
    const std::string file = temp.write_file("log", "earlier\n").string();
    testing::ScopedEnv log("VORNA_LOG", file);
    platform::instance_log("a");
    platform::instance_log("");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier\n[instance] a\n[instance] \n");
}

} // namespace
} // namespace vorna::ui
