// Desktop notifications with buttons, over org.freedesktop.Notifications on
// the session bus. One thread, "system-notification", with one connection
// shows every notification and hears which were activated; activations reach
// the framework's callback on the main thread through a channel.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/executor/channel.h"
#include "kelv/executor/executor.h"
#include "kelv/platform/platform_types.h"

namespace kelv::linux_platform {

class BusThread;

// The `Notify` call's varying arguments; the rest are fixed (replaces 0, no
// icon, no hints, the server's default expiry).
struct NotificationMessage {
    std::string app_name;
    std::string summary;
    std::string body;
    // Key and label pairs, flattened: "default", "default", then one pair a button.
    std::vector<std::string> actions;
    friend bool operator==(const NotificationMessage&, const NotificationMessage&) = default;
};

// The generated key of each button ("kelv-action-" and its index) to the button's action id.
using ActionKeyTable = std::map<std::string, std::string>;

struct PreparedNotification {
    NotificationMessage message;
    ActionKeyTable keys;
    std::string id;
};

// The message and key table of a request; `app_name` is the stored application
// name, without which the running executable's file name is used.
PreparedNotification prepare_notification(const kelv::NotificationRequest& request,
                                          const std::optional<std::string>& app_name);

// What the server's outcome key means for the framework: "__closed" and keys
// the table does not hold (logged) give nothing.
std::optional<kelv::NotificationActivation> notification_outcome(std::string_view key, const ActionKeyTable& keys,
                                                                 const std::string& id);

class SystemNotifications {
public:
    // Notifications the server has neither activated nor closed are followed up
    // to this many; beyond it the oldest is forgotten.
    static constexpr std::size_t max_followed = 256;

    explicit SystemNotifications(kelv::ForegroundExecutor foreground);
    ~SystemNotifications();
    SystemNotifications(const SystemNotifications&) = delete;
    SystemNotifications& operator=(const SystemNotifications&) = delete;

    // Main thread; returns at once, failures are logged.
    void show(const kelv::NotificationRequest& request, const std::optional<std::string>& app_name);
    // Main thread; replaces the callback. The first call starts delivering, so
    // activations that came before it are handed over oldest first.
    void on_activation(std::move_only_function<void(kelv::NotificationActivation)> callback);

private:
    struct Followed;
    using Callback = std::move_only_function<void(kelv::NotificationActivation)>;

    kelv::ForegroundExecutor foreground_;
    std::optional<kelv::UnboundedReceiver<kelv::NotificationActivation>> parked_;
    std::shared_ptr<Callback> callback_;
    std::optional<kelv::Task<void>> delivery_;
    // Holds the channel's sender, so the channel stays open while this lives.
    std::shared_ptr<Followed> followed_;
    // Last: stopped first, so nothing on the thread outlives what it uses.
    std::unique_ptr<BusThread> thread_;
};

} // namespace kelv::linux_platform
