// The data device against the recording compositor acting as another
// program: files dragged onto a window (read on a worker, delivered on the
// main loop), files dragged out, the primary selection both ways, pictures
// offered to other programs, and the devices of a seat that replaces the old.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>
#include <variant>
#include <vector>

#include "linux/dispatcher/dispatcher.h"
#include "linux/log/log.h"
#include "testing/wayland_client_fixture.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using Offered = std::vector<std::pair<std::string, std::optional<std::string>>>;
using Paths = std::vector<std::filesystem::path>;

// What reached the window, in a comparable form.
std::string describe(const kelv::InputEvent& event) {
    if (const auto* drop = std::get_if<kelv::FileDropEvent>(&event)) {
        return std::visit(
            [](const auto& phase) -> std::string {
                using P = std::decay_t<decltype(phase)>;
                if constexpr (std::is_same_v<P, kelv::FileDropEvent::Entered>) {
                    std::string text = "entered " + std::to_string(int(phase.position.x)) + "," +
                                       std::to_string(int(phase.position.y));
                    for (const auto& path : phase.paths) text += " [" + path.string() + "]";
                    return text;
                } else if constexpr (std::is_same_v<P, kelv::FileDropEvent::Exited>) {
                    return "exited";
                } else {
                    return std::string(std::is_same_v<P, kelv::FileDropEvent::Pending> ? "pending " : "submitted ") +
                           std::to_string(int(phase.position.x)) + "," + std::to_string(int(phase.position.y));
                }
            },
            drop->phase);
    }
    if (const auto* ended = std::get_if<kelv::DragOutEnded>(&event)) {
        return std::string("drag out ended") + (ended->dropped ? " dropped" : "") + (ended->copied ? " copied" : "");
    }
    return "other";
}

class WaylandDataTest : public WaylandClientTest {
protected:
    // The descriptors of offer reads; others the client passed (its cursor's buffers) are closed.
    std::vector<std::pair<std::string, int>> receive_fds() {
        auto held = compositor_->take_fds();
        std::erase_if(held, [](const auto& fd) {
            if (fd.first.starts_with("wl_data_offer.receive")) return false;
            ::close(fd.second);
            return true;
        });
        return held;
    }
    void SetUp() override {
        WaylandClientTest::SetUp();
        // Real executors over the test's loop: drop reads run on a worker and come back through it.
        auto queue = make_main_thread_queue();
        ASSERT_TRUE(queue);
        dispatcher_ = LinuxDispatcher::create(queue->sender, queue->ping);
        ASSERT_TRUE(register_main_thread_queue(loop_->handle(), std::move(queue->receiver),
                                               std::move(queue->ping_receiver), [] {}));
        auto power = make_channel<SystemPowerEvent>();
        ASSERT_TRUE(power);
        common_ = std::make_shared<LinuxCommon>(LinuxCommon{.background_executor = kelv::BackgroundExecutor(dispatcher_),
                                                            .foreground_executor = kelv::ForegroundExecutor(dispatcher_),
                                                            .power_events = power->first});
        auto globals = vorna::testing::usual_globals();
        globals.push_back({"wl_data_device_manager", 3});
        globals.push_back({"zwp_primary_selection_device_manager_v1", 1});
        start_compositor(globals);
        auto connected = connect();
        ASSERT_TRUE(connected) << connected.error().chain();
        client_ = *connected;
        window_ = open(*client_, {.bounds = {{0, 0}, {200, 100}}});
        window_->on_input([this](kelv::InputEvent event) {
            const auto text = describe(event);
            if (text != "other") seen_.push_back(text);
            return kelv::DispatchEventResult{};
        });
        compositor_->run([&] {
            wl_seat_send_capabilities(compositor_->last("wl_seat"),
                                      WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER);
        });
        sync(client_);
        compositor_->run([&] {
            compositor_->send_keyboard_enter(1);
            wl_pointer_send_enter(compositor_->last("wl_pointer"), 2, compositor_->last("wl_surface"), 0, 0);
            wl_pointer_send_frame(compositor_->last("wl_pointer"));
        });
        sync(client_);
    }
    void TearDown() override {
        window_.reset();
        client_.reset();
    }

    // Turns the loop until no drop is being read and `count` events reached the window.
    std::vector<std::string> events_after_turns(std::size_t count) {
        for (int pass = 0; pass < 400 && (seen_.size() < count || !client_->data_device().reading.empty()); ++pass) {
            sync(client_);
            EXPECT_TRUE(loop_->dispatch(10ms));
        }
        sync(client_);
        return std::exchange(seen_, {});
    }
    void send(const std::function<void()>& work) {
        compositor_->run(work);
        sync(client_);
    }
    void press_button(std::uint32_t serial) {
        send([&] {
            wl_pointer_send_button(compositor_->last("wl_pointer"), serial, 0, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            wl_pointer_send_frame(compositor_->last("wl_pointer"));
        });
    }
    // What a paste of `type` from the newest source of `interface` receives.
    std::string paste(const std::string& interface, const char* type) {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        send([&] {
            auto* source = compositor_->last(interface);
            if (interface == "wl_data_source") {
                wl_data_source_send_send(source, type, ends[1]);
            } else {
                zwp_primary_selection_source_v1_send_send(source, type, ends[1]);
            }
        });
        ::close(ends[1]);
        for (int pass = 0; pass < 5; ++pass) {
            EXPECT_TRUE(loop_->dispatch(10ms));
        }
        return read_pipe_to_end(ends[0]);
    }

    std::shared_ptr<LinuxDispatcher> dispatcher_;
    std::shared_ptr<WaylandClient> client_;
    std::unique_ptr<WaylandWindow> window_;
    std::vector<std::string> seen_;
};

TEST_F(WaylandDataTest, AUriListBecomesADropOfItsLocalPaths) {
    struct Case {
        const char* what;
        Offered offered;
        std::vector<std::string> events;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"two file URLs and a web URL",
         {{"text/uri-list", "file:///tmp/one\nhttps://example.com/page\nfile://localhost/tmp/two\n"}},
         {"entered 5,6 [/tmp/one] [/tmp/two]"},
         {"ERROR kelv_linux::linux::wayland::client Failed turn https://example.com/page into a file path"}},
        {"an escaped space and CR LF", {{"text/uri-list", "file:///tmp/a%20b\r\n"}}, {"entered 5,6 [/tmp/a b]"}, {}},
        {"only plain text: asked for paths all the same, nothing usable comes", {{"text/plain", "words"}}, {}, {}},
        {"a list that is not UTF-8", {{"text/uri-list", "file:///tmp/\xff\n"}}, {},
         {"ERROR kelv_linux::linux::wayland::client error reading drag and drop pipe: invalid utf-8 sequence"}},
    };
    for (const auto& c : cases) {
        vorna::testing::LoggedLines logged;
        compositor_->clear_requests();
        send([&] { compositor_->drag_enter(40, 5.5, 6.25, c.offered); });
        for (auto& [line, fd] : compositor_->take_fds()) {
            ::close(fd); // a type the source does not have: it closes the pipe with nothing written
        }
        EXPECT_EQ(events_after_turns(c.events.size()), c.events) << c.what;
        EXPECT_EQ(logged.snapshot_of("kelv_linux::linux::wayland"), c.errors) << c.what;
        const bool has_list = c.offered.front().first == "text/uri-list";
        std::vector<std::string> expected{"wl_data_offer.set_actions 1 1"};
        if (has_list) expected.push_back("wl_data_offer.accept 40 \"text/uri-list\"");
        expected.push_back("wl_data_offer.receive \"text/uri-list\"");
        if (c.events.empty()) expected.push_back("wl_data_offer.destroy");
        EXPECT_EQ(compositor_->requests_named("wl_data_offer."), expected) << c.what;
        send([&] { wl_data_device_send_leave(compositor_->last("wl_data_device")); });
        EXPECT_EQ(events_after_turns(c.events.empty() ? 0 : 1),
                  c.events.empty() ? std::vector<std::string>{} : std::vector<std::string>{"exited"})
            << c.what;
    }
}

TEST_F(WaylandDataTest, MotionCountsOnlyOnceThePathsAreKnownAndTheDropLandsWhereTheDragLastWas) {
    // The source answers only when the test writes: the pointer moves while the list is on its way.
    send([&] { compositor_->drag_enter(41, 10, 10, {{"text/uri-list", std::nullopt}}); });
    send([&] { wl_data_device_send_motion(compositor_->last("wl_data_device"), 0, wl_fixed_from_int(12), wl_fixed_from_int(12)); });
    for (int pass = 0; pass < 5; ++pass) {
        ASSERT_TRUE(loop_->dispatch(10ms));
    }
    EXPECT_EQ(seen_, std::vector<std::string>{});
    auto held = receive_fds();
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(::write(held[0].second, "file:///tmp/x\n", 14), 14);
    ::close(held[0].second);
    EXPECT_EQ(events_after_turns(1), std::vector<std::string>{"entered 10,10 [/tmp/x]"});

    send([&] {
        wl_data_device_send_motion(compositor_->last("wl_data_device"), 0, wl_fixed_from_int(30), wl_fixed_from_int(40));
        wl_data_offer_send_action(compositor_->last("wl_data_offer"), WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    });
    compositor_->clear_requests();
    send([&] { wl_data_device_send_drop(compositor_->last("wl_data_device")); });
    EXPECT_EQ(events_after_turns(2), (std::vector<std::string>{"pending 30,40", "submitted 30,40"}));
    EXPECT_EQ(compositor_->requests_named("wl_data_offer."),
              (std::vector<std::string>{"wl_data_offer.finish", "wl_data_offer.destroy"}));

    // Without a motion the drop lands where the drag entered.
    send([&] { compositor_->drag_enter(42, 7, 8, {{"text/uri-list", "file:///tmp/y\n"}}); });
    EXPECT_EQ(events_after_turns(1), std::vector<std::string>{"entered 7,8 [/tmp/y]"});
    send([&] {
        wl_data_offer_send_action(compositor_->last("wl_data_offer"), WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
        wl_data_device_send_drop(compositor_->last("wl_data_device"));
    });
    EXPECT_EQ(events_after_turns(1), std::vector<std::string>{"submitted 7,8"});

    // A drop that settled on no action is not finished (the compositor would end the connection): it just leaves.
    send([&] { compositor_->drag_enter(44, 7, 8, {{"text/uri-list", "file:///tmp/z\n"}}); });
    EXPECT_EQ(events_after_turns(1), std::vector<std::string>{"entered 7,8 [/tmp/z]"});
    compositor_->clear_requests();
    send([&] { wl_data_device_send_drop(compositor_->last("wl_data_device")); });
    EXPECT_EQ(events_after_turns(1), std::vector<std::string>{"exited"});
    EXPECT_EQ(compositor_->requests_named("wl_data_offer."), std::vector<std::string>{"wl_data_offer.destroy"});
}

TEST_F(WaylandDataTest, LeavingBeforeThePathsAreReadDeliversNothingAndTheOfferGoesWhenTheReadEnds) {
    send([&] { compositor_->drag_enter(43, 10, 10, {{"text/uri-list", std::nullopt}}); });
    send([&] { wl_data_device_send_leave(compositor_->last("wl_data_device")); });
    compositor_->clear_requests();
    auto held = receive_fds();
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(::write(held[0].second, "file:///tmp/x\n", 14), 14);
    ::close(held[0].second);
    EXPECT_EQ(events_after_turns(0), std::vector<std::string>{});
    EXPECT_EQ(compositor_->requests_named("wl_data_offer."), std::vector<std::string>{"wl_data_offer.destroy"});
}

TEST_F(WaylandDataTest, OnlyTheTwoNewestAnnouncedOffersAreKept) {
    compositor_->clear_requests();
    std::vector<wl_resource*> offers;
    send([&] {
        for (const char* text : {"one", "two", "three", "four"}) {
            offers.push_back(compositor_->announce_offer({{"UTF8_STRING", text}}));
        }
    });
    EXPECT_EQ(compositor_->requests_named("wl_data_offer.destroy").size(), 2u);
    EXPECT_EQ(client_->data_device().offers.size(), 2u);
    // The newest becomes the selection and is read; the oldest is gone and selects nothing.
    send([&] { wl_data_device_send_selection(compositor_->last("wl_data_device"), offers[3]); });
    EXPECT_EQ(client_->read_from_clipboard(), kelv::ClipboardItem::text("four"));
    EXPECT_EQ(client_->data_device().offers.size(), 1u);
}

TEST_F(WaylandDataTest, ADragOutOffersItsUriListAndEndsWithItsOutcome) {
    press_button(30);
    EXPECT_FALSE(window_->start_drag_out({"relative/only"}));
    EXPECT_TRUE(compositor_->requests_named("wl_data_device.start_drag").empty());

    compositor_->clear_requests();
    ASSERT_TRUE(window_->start_drag_out({"/tmp/a b", "relative", "/tmp/c"}));
    sync(client_);
    const auto requests = compositor_->requests();
    std::vector<std::string> drag_requests;
    for (const auto& line : requests) {
        if (line.starts_with("wl_data_source") || line.starts_with("wl_data_device.") ||
            line.starts_with("wl_data_device_manager")) {
            drag_requests.push_back(line);
        }
    }
    EXPECT_EQ(drag_requests, (std::vector<std::string>{"wl_data_device_manager.create_data_source",
                                                       "wl_data_source.offer \"text/uri-list\"",
                                                       "wl_data_source.set_actions 1",
                                                       "wl_data_device.start_drag @wl_data_source @wl_surface null 30"}));
    // Whatever type the target asks for, it gets the list.
    EXPECT_EQ(paste("wl_data_source", "text/plain"), "file:///tmp/a%20b\r\nfile:///tmp/c\r\n");
    send([&] {
        wl_data_source_send_action(compositor_->last("wl_data_source"), WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
        wl_data_source_send_dnd_drop_performed(compositor_->last("wl_data_source"));
        wl_data_source_send_dnd_finished(compositor_->last("wl_data_source"));
    });
    EXPECT_EQ(events_after_turns(1), std::vector<std::string>{"drag out ended dropped copied"});
    EXPECT_TRUE(compositor_->wait_for_requests("wl_data_source.destroy", 1));

    ASSERT_TRUE(window_->start_drag_out({"/tmp/d"}));
    sync(client_);
    send([&] { wl_data_source_send_cancelled(compositor_->last("wl_data_source")); });
    EXPECT_EQ(events_after_turns(1), std::vector<std::string>{"drag out ended"});
    EXPECT_FALSE(client_->data_device().drag_out);
}

TEST_F(WaylandDataTest, ThePrimarySelectionIsWrittenAndReadAsTheClipboardIs) {
    vorna::testing::LoggedLines logged;
    client_->write_to_primary(kelv::ClipboardItem::text("too early"));
    sync(client_);
    EXPECT_TRUE(compositor_->requests_named("zwp_primary_selection_device_v1.set_selection").empty());
    EXPECT_TRUE(logged.contains("Skipping Wayland primary selection ownership request because no keyboard or pointer "
                                "press serial has been received"));

    press_button(31);
    client_->write_to_primary(kelv::ClipboardItem::text("selected words"));
    sync(client_);
    const std::string marker = "pid/" + std::to_string(::getpid());
    EXPECT_EQ(compositor_->requests_named("zwp_primary_selection_source_v1.offer"),
              (std::vector<std::string>{"zwp_primary_selection_source_v1.offer \"text/plain;charset=utf-8\"",
                                        "zwp_primary_selection_source_v1.offer \"UTF8_STRING\"",
                                        "zwp_primary_selection_source_v1.offer \"text/plain\"",
                                        "zwp_primary_selection_source_v1.offer \"" + marker + "\""}));
    EXPECT_EQ(compositor_->requests_named("zwp_primary_selection_device_v1.set_selection"),
              (std::vector<std::string>{"zwp_primary_selection_device_v1.set_selection @zwp_primary_selection_source_v1 31"}));
    EXPECT_EQ(paste("zwp_primary_selection_source_v1", "UTF8_STRING"), "selected words");
    EXPECT_EQ(paste("zwp_primary_selection_source_v1", "image/png"), "");
    // The clipboard is another selection: the primary one did not change it.
    EXPECT_EQ(client_->clipboard().clipboard.own_contents, std::nullopt);

    // Our own selection handed back is read from memory.
    send([&] { compositor_->offer_primary_selection({{"UTF8_STRING", "other"}, {marker, std::nullopt}}); });
    EXPECT_EQ(client_->read_from_primary(), kelv::ClipboardItem::text("selected words"));
    EXPECT_TRUE(compositor_->requests_named("zwp_primary_selection_offer_v1.receive").empty());

    // Another program's is read once, with LF line ends, then answered from the cache.
    send([&] { compositor_->offer_primary_selection({{"text/plain;charset=utf-8", "one\r\ntwo"}}); });
    EXPECT_EQ(client_->read_from_primary(), kelv::ClipboardItem::text("one\ntwo"));
    EXPECT_EQ(client_->read_from_primary(), kelv::ClipboardItem::text("one\ntwo"));
    EXPECT_EQ(compositor_->requests_named("zwp_primary_selection_offer_v1.receive").size(), 1u);
    EXPECT_EQ(client_->read_from_clipboard(), std::nullopt);

    // The selection cleared: nothing to read.
    send([&] { zwp_primary_selection_device_v1_send_selection(compositor_->last("zwp_primary_selection_device_v1"), nullptr); });
    EXPECT_EQ(client_->read_from_primary(), std::nullopt);
}

TEST_F(WaylandDataTest, ACopiedPictureIsOfferedUnderItsOwnTypeWithItsBytes) {
    press_button(32);
    const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 1};
    client_->write_to_clipboard(kelv::ClipboardItem{{kelv::ClipboardImage{kelv::ImageFormat::png, png, kelv::image_id(png)}}});
    sync(client_);
    EXPECT_EQ(compositor_->requests_named("wl_data_source.offer"),
              (std::vector<std::string>{"wl_data_source.offer \"image/png\"",
                                        "wl_data_source.offer \"pid/" + std::to_string(::getpid()) + "\""}));
    EXPECT_EQ(paste("wl_data_source", "image/png"), std::string(png.begin(), png.end()));
    EXPECT_EQ(paste("wl_data_source", "text/plain"), "");
}

// What the clipboard offers is the offer's types as the compositor announced
// them, known without reading anything; a cleared selection offers nothing.
TEST_F(WaylandDataTest, TheClipboardsTypesAreTheAnnouncedOffersWithNothingRead) {
    int changes = 0;
    client_->on_clipboard_changed([&] { ++changes; });
    EXPECT_EQ(client_->clipboard_types(), std::nullopt) << "before the compositor named a selection";
    compositor_->clear_requests();
    send([&] { compositor_->offer_selection({{"text/uri-list", "file:///tmp/a\n"}, {"UTF8_STRING", "file:///tmp/a"}}); });
    EXPECT_EQ(client_->clipboard_types(), (std::vector<std::string>{"text/uri-list", "UTF8_STRING"}));
    EXPECT_TRUE(compositor_->requests_named("wl_data_offer.receive").empty());
    send([&] { wl_data_device_send_selection(compositor_->last("wl_data_device"), nullptr); });
    EXPECT_EQ(client_->clipboard_types(), std::vector<std::string>{});
    EXPECT_EQ(changes, 2);
    client_->on_clipboard_changed({});
}

TEST_F(WaylandDataTest, ASeatThatReplacesTheOldOneGetsDataDevicesOfItsOwn) {
    send([&] { compositor_->offer_selection({{"UTF8_STRING", "old seat"}}); });
    compositor_->clear_requests();
    compositor_->announce({"wl_seat", 7});
    sync(client_);
    const auto requests = compositor_->requests();
    const auto position = [&](std::string_view prefix) {
        const auto found =
            std::ranges::find_if(requests, [&](const std::string& line) { return line.starts_with(prefix); });
        EXPECT_NE(found, requests.end()) << prefix;
        return found - requests.begin();
    };
    EXPECT_LT(position("wl_data_device.release"), position("wl_seat.release"));
    EXPECT_LT(position("zwp_primary_selection_device_v1.destroy"), position("wl_seat.release"));
    EXPECT_LT(position("wl_registry.bind"), position("wl_data_device_manager.get_data_device @wl_seat"));
    EXPECT_LT(position("wl_registry.bind"),
              position("zwp_primary_selection_device_manager_v1.get_device @wl_seat"));
    // The old seat's selection went with it; the new device's is read.
    EXPECT_EQ(client_->read_from_clipboard(), std::nullopt);
    send([&] { compositor_->offer_selection({{"UTF8_STRING", "new seat"}}); });
    EXPECT_EQ(client_->read_from_clipboard(), kelv::ClipboardItem::text("new seat"));
}

} // namespace
} // namespace kelv::linux_platform
