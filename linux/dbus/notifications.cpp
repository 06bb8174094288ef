#include "linux/dbus/notifications.h"

#include <cstdint>
#include <deque>
#include <utility>

#include "linux/dbus/bus.h"
#include "linux/platform/stored_callback.h"
#include "linux/log/log.h"
#include "linux/platform/restart.h"

namespace kelv::linux_platform {
namespace {

constexpr const char* notifications_service = "org.freedesktop.Notifications";
constexpr const char* notifications_path = "/org/freedesktop/Notifications";
constexpr const char* notifications_interface = "org.freedesktop.Notifications";

std::string executable_file_name() {
    if (auto path = running_executable_path(); path && !path->filename().empty()) {
        return path->filename().string();
    }
    return "kelv";
}

void warn(std::string message) { log(LogLevel::warn, system_notifications_log_target, message); }

// Hands activations to the framework's callback, one at a time, on the main
// thread. The callback is taken out of its cell while it runs, so it may
// register a replacement, which then stays.
kelv::Task<void> deliver_notification_activations(
    std::shared_ptr<std::move_only_function<void(kelv::NotificationActivation)>> cell,
    kelv::UnboundedReceiver<kelv::NotificationActivation> receiver) {
    for (;;) {
        auto activation = co_await receiver.recv();
        if (!activation) co_return;
        invoke_stored_callback(*cell, std::move(*activation));
    }
}

} // namespace

PreparedNotification prepare_notification(const kelv::NotificationRequest& request,
                                          const std::optional<std::string>& app_name) {
    PreparedNotification prepared;
    prepared.id = request.id;
    prepared.message.app_name = app_name ? *app_name : executable_file_name();
    prepared.message.summary = request.summary;
    prepared.message.body = request.body;
    prepared.message.actions = {"default", "default"};
    for (std::size_t i = 0; i < request.actions.size(); ++i) {
        std::string key = "kelv-action-" + std::to_string(i);
        prepared.message.actions.push_back(key);
        prepared.message.actions.push_back(request.actions[i].label);
        prepared.keys.emplace(std::move(key), request.actions[i].id);
    }
    return prepared;
}

std::optional<kelv::NotificationActivation> notification_outcome(std::string_view key, const ActionKeyTable& keys,
                                                                 const std::string& id) {
    if (key == "__closed") {
        return std::nullopt;
    }
    if (key == "default") {
        return kelv::NotificationActivation{id, std::nullopt};
    }
    if (auto found = keys.find(std::string(key)); found != keys.end()) {
        return kelv::NotificationActivation{id, found->second};
    }
    warn("system notification returned unknown action " + quote_escaped(key));
    return std::nullopt;
}

// The bus thread's record of the notifications it shows; touched on that thread only.
struct SystemNotifications::Followed {
    struct Open {
        std::uint32_t server_id = 0;
        std::string id;
        ActionKeyTable keys;
    };

    kelv::UnboundedSender<kelv::NotificationActivation> sender;
    std::unique_ptr<sdbus::IProxy> proxy;
    sdbus::Slot action_invoked;
    sdbus::Slot closed;
    std::deque<Open> open; // oldest first

    explicit Followed(kelv::UnboundedSender<kelv::NotificationActivation> activations)
        : sender(std::move(activations)) {}

    void forget_connection() {
        action_invoked.reset();
        closed.reset();
        proxy.reset();
        open.clear();
    }

    // Subscribes once per connection: signals of every notification come through here.
    void follow(BusThread& thread, sdbus::IConnection& connection) {
        if (proxy) {
            return;
        }
        proxy = sdbus::createProxy(connection, notifications_service, notifications_path);
        const std::string match = std::string("type='signal',interface='") + notifications_interface + "',path='" +
                                  notifications_path + "',member=";
        action_invoked = connection.addMatch(match + "'ActionInvoked'", [this](sdbus::Message& message) {
            std::uint32_t server_id = 0;
            std::string key;
            try {
                message >> server_id >> key;
            } catch (const sdbus::Error&) {
                return; // not the standard's signal
            }
            finish(server_id, key);
        });
        closed = connection.addMatch(match + "'NotificationClosed'", [this](sdbus::Message& message) {
            std::uint32_t server_id = 0;
            try {
                message >> server_id;
            } catch (const sdbus::Error&) {
                return;
            }
            finish(server_id, "__closed");
        });
        thread.on_disconnect([this] { forget_connection(); });
    }

    void shown(std::uint32_t server_id, const PreparedNotification& notification) {
        open.push_back({server_id, notification.id, notification.keys});
        if (open.size() > max_followed) {
            open.pop_front();
        }
    }

    // The first outcome of a notification counts; later signals find it gone.
    void finish(std::uint32_t server_id, const std::string& key) {
        for (auto it = open.begin(); it != open.end(); ++it) {
            if (it->server_id != server_id) {
                continue;
            }
            Open done = std::move(*it);
            open.erase(it);
            if (auto activation = notification_outcome(key, done.keys, done.id)) {
                sender.send(std::move(*activation));
            }
            return;
        }
    }

    void show(BusThread& thread, sdbus::IConnection& connection, PreparedNotification notification) {
        try {
            follow(thread, connection);
            const auto& message = notification.message;
            proxy->callMethodAsync("Notify")
                .onInterface(notifications_interface)
                .withArguments(message.app_name, std::uint32_t{0}, std::string(), message.summary, message.body,
                               message.actions, std::map<std::string, sdbus::Variant>(), std::int32_t{-1})
                .uponReplyInvoke([this, notification = std::move(notification)](const sdbus::Error* error,
                                                                                 std::uint32_t server_id) {
                    if (error) {
                        warn("failed to show system notification: " + bus_error_text(*error));
                        return;
                    }
                    shown(server_id, notification);
                });
        } catch (const sdbus::Error& error) {
            warn("failed to show system notification: " + bus_error_text(error));
        }
    }
};

SystemNotifications::SystemNotifications(kelv::ForegroundExecutor foreground)
    : foreground_(std::move(foreground)), callback_(std::make_shared<Callback>()) {
    auto [sender, receiver] = kelv::unbounded<kelv::NotificationActivation>();
    parked_.emplace(std::move(receiver));
    followed_ = std::make_shared<Followed>(std::move(sender));
}

SystemNotifications::~SystemNotifications() { thread_.reset(); }

void SystemNotifications::show(const kelv::NotificationRequest& request,
                               const std::optional<std::string>& app_name) {
    auto prepared = prepare_notification(request, app_name);
    if (!thread_) {
        try {
            thread_ = std::make_unique<BusThread>("system-notification", BusKind::session);
        } catch (const std::system_error& error) {
            warn(std::string("failed to spawn system notification thread: ") + error.what());
            return;
        }
    }
    thread_->post([thread = thread_.get(), followed = followed_, prepared = std::move(prepared)](
                      const BusThread::Connection& connection) mutable {
        if (!connection) {
            warn("failed to show system notification: " + connection.error().message);
            return;
        }
        followed->show(*thread, **connection, std::move(prepared));
    });
}

void SystemNotifications::on_activation(std::move_only_function<void(kelv::NotificationActivation)> callback) {
    *callback_ = std::move(callback);
    if (parked_) {
        auto receiver = std::move(*parked_);
        parked_.reset();
        delivery_.emplace(foreground_.spawn(deliver_notification_activations(callback_, std::move(receiver))));
    }
}

} // namespace kelv::linux_platform
