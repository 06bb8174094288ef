// The FFmpeg card in the Content Index Settings sheet on the test platform:
// what it says for each install status, and a real install from a loopback
// server clicked through its buttons (get, cancel, retry), followed by the
// view until the tools are in. Each case runs in a process of its own (an
// entry per case): the install slot and the development override are the
// process's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/text/ui_text.h"
#include "test_support/loopback_https_server.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "testing/ffmpeg_archive_fixture.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/ffmpeg_card.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/index_settings_sheet.h"
#include "platform/app_env/data_folder.h"
#include "platform/media/ffmpeg_run_copies.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Code = core::FfmpegInstallState::Code;
using vorna::testing::TempFolder;

// One packed build, one server and one override for the whole program: the
// override is read once per process.
struct ServedBuild {
    TempFolder folder;
    vorna::testing::FfmpegBuildFiles build;
    std::string archive_name;
    std::string bytes = vorna::testing::pack_ffmpeg_build(folder, build, "tar.xz", archive_name);
    vorna::testing::OwnedFfmpegManifest pinned;
    vorna::testing::LoopbackHttpsServer server;
    fs::path home = folder.make_folder("home");
    fs::path no_system_tools = folder.make_folder("no-system-tools");
    vorna::testing::ScopedEnv env;

    ServedBuild() {
        vorna::testing::pin_ffmpeg_build(pinned, build, archive_name, bytes);
        server.serve("/" + archive_name, bytes);
        ::chmod(home.c_str(), 0700);
        const fs::path override_file = folder.write_file(
            "components.json", vorna::testing::dev_components_json(pinned.manifest, server.url("/")));
        env.set("HOME", home.string())
            .set("CURL_CA_BUNDLE", server.ca_bundle().string())
            .set("VORNA_DATA_DIR", (folder / "unused-data").string())
            .set("VORNA_DEV_COMPONENTS", override_file.string())
            .set("VORNA_DEV_SYSTEM_TOOLS", no_system_tools.string())
            .set("VORNA_FFMPEG", std::nullopt);
    }
};

class FfmpegCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { served = new ServedBuild(); }
    static void TearDownTestSuite() {
        delete served;
        served = nullptr;
    }
    void SetUp() override {
        served->server.set_fault(vorna::testing::LoopbackHttpsServer::Fault::none);
        data_env.set("VORNA_DATA_DIR", (temp / "data").string());
    }
    // No install outlives its test, and the progress tasks see it end.
    void TearDown() override {
        finish_ffmpeg_install_at_quit();
        h.t.advance_clock(200ms);
        h.t.run_until_parked();
    }

    TempFolder temp;
    // The install places only below the program's own data folder.
    vorna::testing::ScopedEnv data_env;
    testing::ExplorerHarness h{temp / "data"};

    kelv::Entity<ExplorerView> open_sheet() {
        auto view = h.open(temp.make_folder("place").string());
        // Tall enough that the semantic card, whose second row the FFmpeg row is, lies above the panel's fold.
        h.t.window(h.last_window).platform_window().resize({800, 760});
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:index", cx); });
        h.t.run_until_parked();
        return view;
    }
    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    void click(std::string_view id) { h.t.click_id(h.last_window, id); }
    // Lets the progress task run its rounds until the condition holds.
    template <class F> bool follow_until(F done) {
        return vorna::testing::eventually([&] {
            h.t.advance_clock(200ms);
            h.t.run_until_parked();
            return done();
        });
    }
    fs::path installed_folder() const {
        return platform::tool_install_dir(temp / "data/explorer", platform::ffmpeg_tool_name,
                                          platform::ffmpeg_build_version);
    }
    std::optional<Code> code() const {
        auto status = ffmpeg_install_status();
        return status ? std::optional(status->code) : std::nullopt;
    }

    static inline ServedBuild* served = nullptr;
};

std::string text(core::TextId id) { return std::string(core::ui_text(core::UiLanguage::English, id)); }

TEST_F(FfmpegCardTest, BeforeAnyInstallTheModesOfferGetOrStayQuiet) {
    ASSERT_FALSE(ffmpeg_install_status());
    // The lookup reads the override off the window's thread; the card reads what it kept.
    refresh_ffmpeg_availability(h.t.app(), temp / "data");
    h.t.run_until_parked();
    const auto en = core::UiLanguage::English;
    struct Case {
        std::uint8_t mode;
        bool available;
        std::optional<std::uint8_t> action; // none: no card
    };
    for (const Case& c : {Case{ffmpeg_card_settings, true, ffmpeg_action_none},
                          Case{ffmpeg_card_settings, false, ffmpeg_action_get},
                          Case{ffmpeg_card_offer, false, ffmpeg_action_get},
                          Case{ffmpeg_card_offer, true, std::nullopt},
                          Case{ffmpeg_card_quiet, false, std::nullopt},
                          Case{ffmpeg_card_quiet, true, std::nullopt}}) {
        const auto status = ffmpeg_status_message(c.mode, c.available, en);
        ASSERT_EQ(status.has_value(), c.action.has_value()) << int(c.mode) << c.available;
        if (status) {
            EXPECT_EQ(status->action, *c.action) << int(c.mode) << c.available;
        }
    }
    EXPECT_EQ(ffmpeg_status_message(ffmpeg_card_settings, true, en)->text, text(551));
    // The override's archive size, rounded up to whole MiB.
    EXPECT_NE(ffmpeg_status_message(ffmpeg_card_offer, false, en)->text.find("1 MB"), std::string::npos)
        << ffmpeg_status_message(ffmpeg_card_offer, false, en)->text;
}

TEST_F(FfmpegCardTest, GetDownloadsFollowsTheInstallAndTakesTheToolsUp) {
    auto view = open_sheet();
    ASSERT_TRUE(shown("index:ffmpeg")) << "the settings sheet always shows the card";
    ASSERT_TRUE(shown("index:ffmpeg:get"));
    EXPECT_FALSE(shown("index:ffmpeg:cancel") || shown("index:ffmpeg:retry"));

    click("index:ffmpeg:get");
    EXPECT_TRUE(code() == Code::downloading || code() == Code::verifying || code() == Code::installed)
        << (code() ? int(*code()) : -1) << " " << (ffmpeg_install_status() ? ffmpeg_install_status()->text : "");

    ASSERT_TRUE(follow_until([&] { return platform::find_ffmpeg_tools(temp / "data/explorer").has_value(); }));
    ASSERT_TRUE(follow_until([&] { return !shown("index:ffmpeg:get") && !shown("index:ffmpeg:cancel"); }));
    EXPECT_EQ(code(), Code::installed);
    EXPECT_TRUE(shown("index:ffmpeg")) << "the card stays, saying FFmpeg is there";
    EXPECT_EQ(ffmpeg_status_message(ffmpeg_card_settings, true, core::UiLanguage::English)->text, text(551));
    for (std::string_view name : {"LICENSE.txt", "ffmpeg", "ffprobe"})
        EXPECT_TRUE(fs::is_regular_file(installed_folder() / name)) << name;
    // Installed counts as no status: a quiet pane shows nothing now.
    EXPECT_FALSE(ffmpeg_status_message(ffmpeg_card_quiet, false, core::UiLanguage::English));
}

TEST_F(FfmpegCardTest, CancelKeepsDownloadingUntilTheInstallStopsThenOffersRetry) {
    served->server.set_fault(vorna::testing::LoopbackHttpsServer::Fault::silence);
    auto view = open_sheet();
    ASSERT_TRUE(shown("index:ffmpeg:get"));
    click("index:ffmpeg:get");
    ASSERT_TRUE(follow_until([&] { return shown("index:ffmpeg:cancel"); }));
    // A second start while it runs starts nothing new (the silent server keeps it running;
    // a served build can be in place before a second start is tried).
    EXPECT_EQ(begin_ffmpeg_install(temp / "data/explorer", 0), FfmpegInstallStart::already_running);
    click("index:ffmpeg:cancel");
    ASSERT_TRUE(follow_until([&] { return code() == Code::cancelled; }));
    h.t.run_until_parked();
    ASSERT_TRUE(follow_until([&] { return shown("index:ffmpeg:retry"); }));
    EXPECT_FALSE(shown("index:ffmpeg:cancel"));

    // Retry starts a fresh install with a fresh flag, which a quit cancels
    // and waits for.
    click("index:ffmpeg:retry");
    EXPECT_EQ(code(), Code::downloading);
    finish_ffmpeg_install_at_quit();
    EXPECT_EQ(code(), Code::cancelled);
    (void)view;
}

TEST_F(FfmpegCardTest, AClosedViewEndsItsProgressTaskWhileTheInstallGoesOn) {
    served->server.set_fault(vorna::testing::LoopbackHttpsServer::Fault::silence);
    {
        auto view = open_sheet();
        click("index:ffmpeg:get");
        ASSERT_EQ(code(), Code::downloading);
        h.t.app().close_window(h.last_window);
    }
    h.t.advance_clock(200ms);
    h.t.run_until_parked();
    EXPECT_EQ(code(), Code::downloading) << "the install outlives the view";
    cancel_ffmpeg_install();
    ASSERT_TRUE(vorna::testing::eventually([&] { return code() == Code::cancelled; }));
}

TEST_F(FfmpegCardTest, APaneCardHasTheSearchPrefixAndTheSmallButton) {
    FfmpegCardStatus status{.text = "x", .action = ffmpeg_action_get};
    auto window = h.t.open_window({400, 80}, [&](kelv::Window&, kelv::App&) {
        return render_ffmpeg_card("search:ffmpeg", status, core::UiLanguage::English, uikit::Palette::for_mode(false), {},
                                  nullptr);
    });
    h.t.run_until_parked();
    const auto button = h.t.bounds_of(window, "search:ffmpeg:get");
    ASSERT_TRUE(button);
    EXPECT_FLOAT_EQ(button->size.height, 24);
}

} // namespace
} // namespace vorna::ui
