#include "linux/portal/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <utility>
#include <string_view>
#include <vector>

#include "linux/dbus/bus.h"
#include "linux/log/log.h"
#include "linux/portal/portal_names.h"

namespace kelv::linux_platform {
namespace {

constexpr std::string_view portal_log_target = "kelv_linux::linux::xdg_desktop_portal";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
// A portal that does not answer a read within this is taken not to have the setting.
constexpr auto read_time_limit = std::chrono::seconds(5);

enum class Setting { color_scheme, cursor_theme, cursor_size, button_layout, text_scale };

struct WatchedSetting {
    Setting setting;
    const char* name_space;
    const char* key;
};
// The order of the initial reads.
constexpr std::array<WatchedSetting, 5> read_order{{
    {Setting::color_scheme, "org.freedesktop.appearance", "color-scheme"},
    {Setting::cursor_theme, "org.gnome.desktop.interface", "cursor-theme"},
    {Setting::cursor_size, "org.gnome.desktop.interface", "cursor-size"},
    {Setting::button_layout, "org.gnome.desktop.wm.preferences", "button-layout"},
    {Setting::text_scale, "org.gnome.desktop.interface", "text-scaling-factor"},
}};
// The order of the subscriptions: the colour scheme, the one that matters most, last.
constexpr std::array<std::size_t, 5> subscription_order{1, 2, 3, 4, 0};

// The event a value makes: none when it is of the wrong type or out of range
// (`wrong_type` tells which).
std::optional<PortalSettingEvent> event_from(Setting setting, const sdbus::Variant& value, bool& wrong_type) {
    wrong_type = false;
    switch (setting) {
    case Setting::color_scheme:
        if (value.containsValueOfType<std::uint32_t>()) {
            return PortalSettingEvent{PortalSettingEvent::Appearance{appearance_from_color_scheme(value.get<std::uint32_t>())}};
        }
        break;
    case Setting::cursor_theme:
        if (value.containsValueOfType<std::string>()) {
            return PortalSettingEvent{PortalSettingEvent::CursorThemeName{value.get<std::string>()}};
        }
        break;
    case Setting::cursor_size:
        if (value.containsValueOfType<std::int32_t>()) {
            return PortalSettingEvent{PortalSettingEvent::CursorSizeValue{value.get<std::int32_t>()}};
        }
        break;
    case Setting::button_layout:
        if (value.containsValueOfType<std::string>()) {
            return PortalSettingEvent{PortalSettingEvent::ButtonLayoutText{value.get<std::string>()}};
        }
        break;
    case Setting::text_scale:
        if (value.containsValueOfType<double>()) {
            if (auto factor = text_scale_from(value.get<double>())) {
                return PortalSettingEvent{PortalSettingEvent::TextScale{*factor}};
            }
            return std::nullopt;
        }
        break;
    }
    wrong_type = true;
    return std::nullopt;
}

} // namespace

kelv::WindowAppearance appearance_from_color_scheme(std::uint32_t color_scheme) {
    return color_scheme == 1 ? kelv::WindowAppearance::dark : kelv::WindowAppearance::light;
}

std::optional<float> text_scale_from(double factor) {
    if (!std::isfinite(factor) || factor <= 0.0) {
        return std::nullopt;
    }
    return std::clamp(static_cast<float>(factor), 0.5f, 3.0f);
}

// Opened once the initial values are sent, or once the listener has given up on them.
struct InitialValuesGate {
    std::atomic<bool> open = false;
    std::function<void()> on_open; // set before the bus thread starts; runs once

    void release() {
        if (!open.exchange(true) && on_open) on_open();
    }
};

// The subscriptions and which of them still forward; touched on the bus thread only.
struct PortalSettingsListener::Watch {
    struct Loop {
        Setting setting;
        sdbus::Slot subscription;
        bool ended = false;
        std::optional<std::string> failure;
    };

    ChannelSender<PortalSettingEvent> events;
    std::shared_ptr<InitialValuesGate> initial_values;
    std::unique_ptr<sdbus::IProxy> portal;
    std::vector<Loop> loops; // in subscription order
    bool ended = false;

    explicit Watch(ChannelSender<PortalSettingEvent> sender) : events(std::move(sender)) {}

    static void stopped(const std::string& failure) {
        log(LogLevel::debug, portal_log_target, "stopped listening to desktop portal settings: " + failure);
    }

    // False when the receiving end is gone, which ends the listener.
    bool send(PortalSettingEvent event) { return events.send(std::move(event)).has_value(); }

    void read_initial_values() {
        for (const auto& watched : read_order) {
            sdbus::Variant value;
            try {
                portal->callMethod("Read")
                    .onInterface(settings_interface)
                    .withTimeout(read_time_limit)
                    .withArguments(std::string(watched.name_space), std::string(watched.key))
                    .storeResultsTo(value);
                if (value.containsValueOfType<sdbus::Variant>()) {
                    value = value.get<sdbus::Variant>();
                }
            } catch (const sdbus::Error&) {
                continue; // a setting the desktop does not have
            }
            bool wrong_type = false;
            if (auto event = event_from(watched.setting, value, wrong_type); event && !send(std::move(*event))) {
                end_with("the portal settings channel is closed");
                return;
            }
        }
    }

    void forward(std::size_t index, sdbus::Message& message) {
        auto& loop = loops[index];
        if (ended || loop.ended) {
            return;
        }
        std::string name_space;
        std::string key;
        sdbus::Variant value;
        try {
            message >> name_space >> key >> value;
        } catch (const sdbus::Error& error) {
            finish_loop(loop, bus_error_text(error));
            return;
        }
        bool wrong_type = false;
        auto event = event_from(loop.setting, value, wrong_type);
        if (wrong_type) {
            if (loop.setting != Setting::color_scheme) {
                finish_loop(loop, "the portal sent a value of another type for " + std::string(key));
            }
            return;
        }
        if (event && !send(std::move(*event))) {
            end_with("the portal settings channel is closed");
        }
    }

    void finish_loop(Loop& loop, std::optional<std::string> failure) {
        loop.ended = true;
        loop.failure = std::move(failure);
        for (const auto& other : loops) {
            if (!other.ended) {
                return;
            }
        }
        ended = true;
        for (const auto& finished : loops) {
            if (finished.failure) {
                stopped(*finished.failure);
                return;
            }
        }
    }

    void end_with(const std::string& failure) {
        if (!ended) {
            ended = true;
            stopped(failure);
        }
    }

    void start(BusThread& thread, sdbus::IConnection& connection, const std::shared_ptr<Watch>& self) {
        portal = sdbus::createProxy(connection, portal_service, portal_path);
        thread.on_disconnect([self, &thread] {
            // The signal streams end with the connection: the loops end without failure.
            if (!thread.stopping()) {
                for (auto& loop : self->loops) {
                    if (!loop.ended) {
                        self->finish_loop(loop, std::nullopt);
                    }
                }
            }
            self->loops.clear();
            self->portal.reset();
        });
        read_initial_values();
        initial_values->release();
        if (ended) {
            return;
        }
        loops.reserve(read_order.size());
        for (std::size_t index : subscription_order) {
            const auto& watched = read_order[index];
            const std::size_t position = loops.size();
            try {
                auto subscription = connection.addMatch(
                    std::string("type='signal',sender='") + portal_service + "',path='" + portal_path +
                        "',interface='" + settings_interface + "',member='SettingChanged',arg0='" +
                        watched.name_space + "',arg1='" + watched.key + "'",
                    [this, position](sdbus::Message& message) { forward(position, message); });
                loops.push_back({watched.setting, std::move(subscription)});
            } catch (const sdbus::Error& error) {
                if (watched.setting == Setting::color_scheme) {
                    loops.clear();
                    end_with(bus_error_text(error));
                    return;
                }
                // That setting is not followed; the others are.
            }
        }
    }
};

PortalSettingsListener::PortalSettingsListener(ChannelSender<PortalSettingEvent> events,
                                               std::function<void()> on_initial_values)
    : initial_values_(std::make_shared<InitialValuesGate>()), watch_(std::make_shared<Watch>(std::move(events))),
      thread_(std::make_unique<BusThread>("portal-settings", BusKind::session)) {
    initial_values_->on_open = std::move(on_initial_values); // before the reads are posted below
    watch_->initial_values = initial_values_;
    BusThread* thread = thread_.get();
    thread_->post([watch = watch_, thread](const BusThread::Connection& connection) {
        if (!connection) {
            watch->initial_values->release();
            Watch::stopped(connection.error().message);
            return;
        }
        try {
            watch->start(*thread, **connection, watch);
        } catch (const sdbus::Error& error) {
            watch->end_with(bus_error_text(error));
        }
        watch->initial_values->release();
    });
}

PortalSettingsListener::~PortalSettingsListener() { thread_.reset(); }

// The loop's registrations of one source: while the initial values are awaited,
// a ping (they are in) and a timer (the wait is over), with the events held in
// the channel; after that, the channel itself.
struct XDPEventSource::Sources {
    LoopHandle loop;
    std::function<void(const PortalSettingEvent*)> callback;
    std::optional<ChannelReceiver<PortalSettingEvent>> held;
    std::move_only_function<void()> on_initial_values;
    std::vector<RegistrationToken> tokens;

    std::expected<void, std::string> follow_channel(ChannelReceiver<PortalSettingEvent> receiver) {
        auto token = insert_channel(loop, std::move(receiver),
                                    [callback = callback](PortalSettingEvent* event) { callback(event); });
        if (!token) return std::unexpected(token.error());
        tokens.push_back(*token);
        return {};
    }

    // Hands over what came, then follows the channel; once only.
    void end_initial_wait() {
        if (!held) return;
        ChannelReceiver<PortalSettingEvent> receiver = std::move(*held);
        held.reset();
        while (auto event = receiver.try_receive()) {
            callback(&*event);
        }
        if (auto followed = follow_channel(std::move(receiver)); !followed) {
            log(LogLevel::error, portal_log_target, "cannot follow desktop portal settings: " + followed.error());
        }
        if (on_initial_values) std::exchange(on_initial_values, nullptr)();
    }
};

std::expected<std::unique_ptr<XDPEventSource>, std::string> XDPEventSource::create(
    const LoopHandle& loop, std::function<void(const PortalSettingEvent*)> callback,
    std::chrono::milliseconds initial_wait, std::move_only_function<void()> on_initial_values) {
    auto channel = make_channel<PortalSettingEvent>();
    if (!channel) {
        return std::unexpected(channel.error());
    }
    std::unique_ptr<XDPEventSource> source(new XDPEventSource());
    auto sources = std::make_shared<Sources>();
    source->sources_ = sources;
    sources->loop = loop;
    sources->callback = std::move(callback);
    sources->on_initial_values = std::move(on_initial_values);
    if (initial_wait <= std::chrono::milliseconds(0)) {
        source->listener_ = std::make_unique<PortalSettingsListener>(std::move(channel->first));
        if (auto followed = sources->follow_channel(std::move(channel->second)); !followed) {
            return std::unexpected(followed.error());
        }
        if (sources->on_initial_values) loop.insert_idle(std::exchange(sources->on_initial_values, nullptr));
        return source;
    }
    auto ping = make_ping();
    if (!ping) {
        return std::unexpected(ping.error());
    }
    sources->held = std::move(channel->second);
    std::weak_ptr<Sources> weak = sources;
    auto arrived = loop.insert_ping(std::move(ping->second),
                                    [weak](std::uint64_t) -> std::expected<PostAction, std::string> {
                                        if (auto sources = weak.lock()) sources->end_initial_wait();
                                        return PostAction::remove;
                                    });
    if (!arrived) {
        return std::unexpected(arrived.error());
    }
    sources->tokens.push_back(*arrived);
    // Bounded: a portal that is slow to answer is followed through the loop like any change.
    auto waited = loop.insert_timer(std::chrono::steady_clock::now() + initial_wait, [weak](Instant) {
        if (auto sources = weak.lock()) sources->end_initial_wait();
        return TimeoutAction::drop();
    });
    if (!waited) {
        return std::unexpected(waited.error());
    }
    sources->tokens.push_back(*waited);
    source->listener_ = std::make_unique<PortalSettingsListener>(
        std::move(channel->first), [sender = std::move(ping->first)] { sender.ping(); });
    return source;
}

XDPEventSource::~XDPEventSource() {
    listener_.reset();
    if (sources_) {
        for (RegistrationToken token : sources_->tokens) {
            sources_->loop.remove(token);
        }
        // Whoever waits for the initial values is not left waiting; later, not inside this.
        if (sources_->on_initial_values) sources_->loop.insert_idle(std::exchange(sources_->on_initial_values, nullptr));
    }
}

} // namespace kelv::linux_platform
