#include "linux/portal/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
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
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;

    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    bool wait(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return opened.wait_for(lock, limit, [this] { return open; });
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

PortalSettingsListener::PortalSettingsListener(ChannelSender<PortalSettingEvent> events)
    : initial_values_(std::make_shared<InitialValuesGate>()), watch_(std::make_shared<Watch>(std::move(events))),
      thread_(std::make_unique<BusThread>("portal-settings", BusKind::session)) {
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

bool PortalSettingsListener::wait_for_initial_values(std::chrono::milliseconds limit) const {
    return initial_values_->wait(limit);
}

PortalSettingsListener::~PortalSettingsListener() { thread_.reset(); }

std::expected<std::unique_ptr<XDPEventSource>, std::string> XDPEventSource::create(
    const LoopHandle& loop, std::function<void(const PortalSettingEvent*)> callback,
    std::chrono::milliseconds initial_wait) {
    auto channel = make_channel<PortalSettingEvent>();
    if (!channel) {
        return std::unexpected(channel.error());
    }
    std::unique_ptr<XDPEventSource> source(new XDPEventSource());
    source->loop_ = loop;
    source->listener_ = std::make_unique<PortalSettingsListener>(std::move(channel->first));
    if (initial_wait > std::chrono::milliseconds(0)) {
        // Bounded: a portal that is slow to answer is followed through the loop like any change.
        source->listener_->wait_for_initial_values(initial_wait);
        while (auto event = channel->second.try_receive()) {
            callback(&*event);
        }
    }
    auto token = insert_channel(loop, std::move(channel->second),
                                [callback = std::move(callback)](PortalSettingEvent* event) { callback(event); });
    if (!token) {
        return std::unexpected(token.error());
    }
    source->token_ = *token;
    return source;
}

XDPEventSource::~XDPEventSource() {
    listener_.reset();
    if (token_) {
        loop_.remove(*token_);
    }
}

} // namespace kelv::linux_platform
