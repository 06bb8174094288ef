#include "linux/platform/client_sources.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;

struct FakeWindow {
    std::uint8_t state = 0;
    int refreshes = 0;
    std::vector<bool> frames;
    std::vector<kelv::KeyDownEvent> keys;
    bool frame_wanted = true;
    bool force_render = false;
    bool asks_while_drawing = false; // an animation: every frame asks for the next

    void refresh() {
        ++refreshes;
        if (asks_while_drawing) frame_wanted = true;
    }
    std::uint8_t frame_state() const { return state; }
    void frame(bool forced) { frames.push_back(forced); }
    void handle_input(kelv::InputEvent event) { keys.push_back(std::get<kelv::KeyDownEvent>(event)); }
};

// Stands in for the X11 and Wayland client states.
struct FakeClient {
    std::map<std::uint32_t, std::shared_ptr<FakeWindow>> by_id;
    std::expected<void, kelv::Error> events_result;
    int event_passes = 0;
    std::uint64_t current_repeat = 1;
    bool repeat_enabled = true;
    std::shared_ptr<FakeWindow> focus;

    std::shared_ptr<FakeWindow> window(std::uint32_t id) const {
        auto found = by_id.find(id);
        return found == by_id.end() ? nullptr : found->second;
    }
    std::shared_ptr<FakeWindow> window_by_surface(std::uint32_t key) const { return window(key); }
    std::expected<void, kelv::Error> process_events() {
        ++event_passes;
        return events_result;
    }
    std::vector<std::uint32_t> timers_ended;
    void refresh_timer_ended(std::uint32_t id) { timers_ended.push_back(id); }
    std::uint64_t repeat_number() const { return current_repeat; }
    bool key_repeat_enabled() const { return repeat_enabled; }
    std::shared_ptr<FakeWindow> keyboard_focus() const { return focus; }
    std::vector<std::shared_ptr<FakeWindow>> windows() const {
        std::vector<std::shared_ptr<FakeWindow>> all;
        for (const auto& [id, window] : by_id) {
            all.push_back(window);
        }
        return all;
    }
};

class LoggedLines {
  public:
    LoggedLines() {
        previous_ = set_log_sink([this](LogLevel level, std::string_view target, std::string_view message) {
            lines.push_back(std::string(log_level_name(level)) + " " + std::string(target) + " " +
                            std::string(message));
        });
    }
    ~LoggedLines() { set_log_sink(std::move(previous_)); }
    std::vector<std::string> lines;

  private:
    LogSink previous_;
};

TEST(ClientSourcesTest, NextRefreshDeadlineSkipsMissedFrames) {
    const Instant deadline{};
    const auto interval = 10ms;
    struct Case {
        std::chrono::nanoseconds late;
        std::chrono::nanoseconds next;
    };
    const Case cases[] = {
        {0ms, 10ms}, {1ms, 10ms}, {10ms, 10ms}, {12ms, 20ms}, {35ms, 40ms}, {40ms, 40ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_refresh_deadline(deadline, interval, deadline + c.late) - deadline, c.next) << c.late.count();
    }
}

TEST(ClientSourcesTest, WindowRefreshTickDrawsTheWindowWhileItExistsAndEndsWithTheClient) {
    LoggedLines logged;
    auto client = std::make_shared<FakeClient>();
    auto window = std::make_shared<FakeWindow>();
    client->by_id[7] = window;
    const WindowRefreshTimer<FakeClient> timer{client, 7, 16ms};

    const auto before = std::chrono::steady_clock::now();
    auto action = on_window_refresh_tick(timer, before - 1s);
    EXPECT_EQ(window->refreshes, 1);
    EXPECT_EQ(client->event_passes, 1);
    ASSERT_TRUE(action.next);
    EXPECT_GE(*action.next, before);
    EXPECT_LT(*action.next, before + 1s);

    // The window closed between two ticks: nothing is drawn, the timer keeps running.
    client->by_id.clear();
    client->events_result = std::unexpected(kelv::Error{"connection broke", {"broken pipe"}});
    action = on_window_refresh_tick(timer, before);
    EXPECT_EQ(window->refreshes, 1);
    EXPECT_TRUE(action.next);
    EXPECT_EQ(logged.lines,
              std::vector<std::string>{"ERROR kelv_linux::linux::x11::client connection broke: broken pipe"});

    client.reset();
    EXPECT_FALSE(on_window_refresh_tick(timer, before).next);
}

TEST(ClientSourcesTest, WindowRefreshTimerEndsAfterATickThatWantedNoFrame) {
    auto client = std::make_shared<FakeClient>();
    auto window = std::make_shared<FakeWindow>();
    client->by_id[7] = window;
    const WindowRefreshTimer<FakeClient> timer{client, 7, 16ms};
    const auto now = std::chrono::steady_clock::now();

    // The first frame was asked for; an animation keeps asking while it draws.
    window->asks_while_drawing = true;
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(on_window_refresh_tick(timer, now).next);
    // A forced render pending counts as an ask.
    window->asks_while_drawing = false;
    window->force_render = true;
    EXPECT_TRUE(on_window_refresh_tick(timer, now).next);
    EXPECT_TRUE(client->timers_ended.empty());

    // Nothing asked since the last tick: the timer ends and tells the client.
    window->force_render = false;
    EXPECT_FALSE(on_window_refresh_tick(timer, now).next);
    EXPECT_EQ(client->timers_ended, std::vector<std::uint32_t>{7});
    EXPECT_EQ(window->refreshes, 5) << "the last tick still offered the frame";
}

TEST(ClientSourcesTest, KeyRepeatDeliversHeldKeysUntilRetired) {
    auto client = std::make_shared<FakeClient>();
    auto window = std::make_shared<FakeWindow>();
    client->focus = window;
    const KeyRepeatTimer<FakeClient> timer(client, 1, kelv::KeyDownEvent{.keystroke = {"a", "a", {}}}, 25);

    // A late loop: each repeat counts from the last deadline, not from now.
    const Instant deadline = std::chrono::steady_clock::now() - 1s;
    auto action = on_key_repeat(timer, deadline);
    ASSERT_TRUE(action.next);
    EXPECT_EQ(*action.next - deadline, 40ms);
    action = on_key_repeat(timer, *action.next);
    ASSERT_TRUE(action.next);
    EXPECT_EQ(*action.next - deadline, 80ms);
    ASSERT_EQ(window->keys.size(), 2u);
    EXPECT_TRUE(window->keys[0].is_held);
    EXPECT_EQ(window->keys[0].keystroke.key, "a");

    struct Case {
        const char* what;
        std::function<void(FakeClient&)> change;
    };
    const Case retiring[] = {
        {"a new key press", [](FakeClient& c) { c.current_repeat = 2; }},
        {"repeat switched off", [](FakeClient& c) { c.repeat_enabled = false; }},
        {"focus lost", [](FakeClient& c) { c.focus = nullptr; }},
    };
    for (const auto& c : retiring) {
        auto changed = std::make_shared<FakeClient>(*client);
        c.change(*changed);
        const KeyRepeatTimer<FakeClient> old(changed, 1, kelv::KeyDownEvent{.keystroke = {"a", "a", {}}}, 25);
        EXPECT_FALSE(on_key_repeat(old, deadline).next) << c.what;
    }
    EXPECT_EQ(window->keys.size(), 2u) << "retired timers deliver nothing";

    const KeyRepeatTimer<FakeClient> no_repeat(client, 1, kelv::KeyDownEvent{}, 0);
    EXPECT_FALSE(on_key_repeat(no_repeat, deadline).next);
    client.reset();
    EXPECT_FALSE(on_key_repeat(timer, deadline).next);
    EXPECT_EQ(window->keys.size(), 2u);
}

TEST(ClientSourcesTest, KeyRepeatIntervals) {
    EXPECT_EQ(key_repeat_interval(0), 1s);
    EXPECT_EQ(key_repeat_interval(1), 1s);
    EXPECT_EQ(key_repeat_interval(2), 500ms);
    EXPECT_EQ(key_repeat_interval(30), std::chrono::nanoseconds(33'333'333));
}

TEST(ClientSourcesTest, FrameRetryFramesOnlyAWindowThatScheduledIt) {
    auto client = std::make_shared<FakeClient>();
    auto retrying = std::make_shared<FakeWindow>(FakeWindow{.state = frame_state_retry_scheduled});
    auto other = std::make_shared<FakeWindow>(FakeWindow{.state = frame_state_waiting_for_ping});
    client->by_id = {{1, retrying}, {2, other}};

    EXPECT_FALSE(on_frame_retry(FrameRetryTimer<FakeClient, std::uint32_t>{client, 1}).next);
    EXPECT_FALSE(on_frame_retry(FrameRetryTimer<FakeClient, std::uint32_t>{client, 2}).next);
    EXPECT_FALSE(on_frame_retry(FrameRetryTimer<FakeClient, std::uint32_t>{client, 3}).next);
    EXPECT_EQ(retrying->frames, std::vector<bool>{true});
    EXPECT_TRUE(other->frames.empty());

    const FrameRetryTimer<FakeClient, std::uint32_t> pending{client, 1};
    client.reset();
    EXPECT_FALSE(on_frame_retry(pending).next);
    EXPECT_EQ(retrying->frames.size(), 1u);
}

TEST(ClientSourcesTest, FramePingWakesWaitingWindowsUntilEverySenderIsGone) {
    auto loop = EventLoop::create();
    ASSERT_TRUE(loop);
    auto client = std::make_shared<FakeClient>();
    auto waiting = std::make_shared<FakeWindow>(FakeWindow{.state = frame_state_waiting_for_ping});
    auto drawing = std::make_shared<FakeWindow>(FakeWindow{.state = 0});
    client->by_id = {{1, waiting}, {2, drawing}};

    auto ping = make_ping();
    ASSERT_TRUE(ping);
    auto sender = std::make_optional(std::move(ping->first));
    std::weak_ptr<FakeClient> weak = client;
    auto token = (*loop)->handle().insert_ping(std::move(ping->second),
                                               [weak](std::uint64_t counter) { return on_frame_ping(weak, counter); });
    ASSERT_TRUE(token);

    sender->ping();
    sender->ping();
    ASSERT_TRUE((*loop)->dispatch(1s));
    EXPECT_EQ(waiting->frames, std::vector<bool>{true}) << "two pings before one pass wake once";
    EXPECT_TRUE(drawing->frames.empty());
    EXPECT_TRUE((*loop)->handle().contains(*token));

    sender.reset();
    ASSERT_TRUE((*loop)->dispatch(1s));
    EXPECT_EQ(waiting->frames.size(), 1u);
    EXPECT_FALSE((*loop)->handle().contains(*token));
}

struct PastePipe {
    vorna::base::UniqueFd read_end;
    vorna::base::UniqueFd write_end;
    PastePipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        read_end = vorna::base::UniqueFd(fds[0]);
        write_end = vorna::base::UniqueFd(fds[1]);
    }
    std::string drain() const {
        std::string out;
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::read(read_end.get(), buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
};

TEST(ClipboardWriteSourceTest, APasteLargerThanThePipeResumesWhereItStopped) {
    PastePipe pipe;
    std::vector<std::uint8_t> data(1 << 20);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    ClipboardWriteSource source{std::move(pipe.write_end), data, 0};
    std::string received;
    int wake_ups = 0;
    PostAction action = PostAction::keep;
    while (action == PostAction::keep && wake_ups < 1000) {
        action = on_clipboard_writable(source);
        ++wake_ups;
        received += pipe.drain();
    }
    EXPECT_EQ(action, PostAction::remove);
    EXPECT_GT(wake_ups, 1);
    EXPECT_EQ(received, std::string(data.begin(), data.end()));
}

TEST(ClipboardWriteSourceTest, AnEmptyPasteEndsAtOnceAndAClosedReaderEndsItWithoutASignal) {
    PastePipe empty;
    ClipboardWriteSource nothing{std::move(empty.write_end), {}, 0};
    EXPECT_EQ(on_clipboard_writable(nothing), PostAction::remove);

    PastePipe closed;
    closed.read_end.reset();
    ClipboardWriteSource orphan{std::move(closed.write_end), std::vector<std::uint8_t>(10, 'x'), 0};
    // SIGPIPE's default would end this test program.
    EXPECT_EQ(on_clipboard_writable(orphan), PostAction::remove);
    EXPECT_EQ(orphan.written, 0u);
}

TEST(ClipboardWriteSourceTest, TheLoopClosesThePipeWhenThePasteIsDone) {
    auto loop = EventLoop::create();
    ASSERT_TRUE(loop);
    PastePipe pipe;
    auto token = insert_clipboard_write_source((*loop)->handle(), std::move(pipe.write_end), {'h', 'i'});
    ASSERT_TRUE(token) << token.error();
    ASSERT_TRUE((*loop)->dispatch(std::chrono::milliseconds(100)));
    EXPECT_FALSE((*loop)->handle().contains(*token));
    EXPECT_EQ(pipe.drain(), "hi");
    char byte = 0;
    EXPECT_EQ(::read(pipe.read_end.get(), &byte, 1), 0) << "the reader sees the end of the data";
}

} // namespace
} // namespace kelv::linux_platform
