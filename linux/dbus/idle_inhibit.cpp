#include "linux/dbus/idle_inhibit.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "linux/dbus/bus.h"
#include "linux/log/log.h"
#include "linux/portal/portal_names.h"

namespace kelv::linux_platform {
namespace {

constexpr const char* inhibit_interface = "org.freedesktop.portal.Inhibit";
constexpr const char* request_interface = "org.freedesktop.portal.Request";
constexpr std::uint32_t inhibit_suspend = 4;
constexpr auto close_time_limit = std::chrono::seconds(5);

kelv::Error failure(std::string message, std::string cause) { return kelv::Error{std::move(message), {std::move(cause)}}; }

// Ends a granted inhibition: the portal's Close on its request object.
void close_request(const BusThread::Connection& connection, const std::string& path) {
    if (!connection) {
        log(LogLevel::error, platform_log_target, "Failed to release idle sleep prevention: " + connection.error().message);
        return;
    }
    try {
        auto request = sdbus::createProxy(**connection, portal_service, path);
        request->callMethod("Close").onInterface(request_interface).withTimeout(close_time_limit);
    } catch (const sdbus::Error& error) {
        log(LogLevel::error, platform_log_target, "Failed to release idle sleep prevention: " + bus_error_text(error));
    }
}

class PortalIdleSleepGuard final : public kelv::IdleSleepGuard {
public:
    PortalIdleSleepGuard(std::string request_path, std::weak_ptr<BusThread> thread, BusThread* bus_thread)
        : request_path_(std::move(request_path)), thread_(std::move(thread)), bus_thread_(bus_thread),
          bus_thread_id_(bus_thread->id()) {}
    // Dropping a guard ends its inhibition as `release` would.
    ~PortalIdleSleepGuard() override { release(); }

    void release() override {
        if (released_) {
            return;
        }
        released_ = true;
        auto close = [path = request_path_](const BusThread::Connection& connection) { close_request(connection, path); };
        if (std::this_thread::get_id() == bus_thread_id_) {
            // Dropped on the bus thread itself (an answer nobody took): that thread is alive.
            bus_thread_->run_or_post(std::move(close));
        } else if (auto thread = thread_.lock()) {
            thread->post(std::move(close));
        }
        // Else the platform and its connection are gone, and with the connection the inhibition.
    }

private:
    std::string request_path_;
    std::weak_ptr<BusThread> thread_;
    BusThread* bus_thread_;
    std::thread::id bus_thread_id_;
    bool released_ = false;
};

// Where one acquisition's result goes: the caller's receiver, unless the time
// limit took it first. Shared by the bus thread and the timer.
struct Delivery {
    std::mutex mutex;
    std::optional<kelv::OneshotSender<IdleSleepResult>> sender;

    std::optional<kelv::OneshotSender<IdleSleepResult>> take() {
        std::lock_guard lock(mutex);
        auto taken = std::move(sender);
        sender.reset();
        return taken;
    }
};

} // namespace

// The portal client and the requests waiting for their Response; touched on
// the bus thread only, except for the two thread handles set before it starts.
struct IdleSleepInhibitor::Requests {
    struct Pending {
        std::shared_ptr<Delivery> delivery;
        std::vector<sdbus::Slot> responses;
        bool finished = false;
        Pending() = default;
        Pending(Pending&&) = default;
        Pending& operator=(Pending&&) = default;
        // A request that ends without an answer (the connection went) leaves the caller "abandoned".
        ~Pending() {
            if (delivery && !finished) {
                delivery->take();
            }
        }
    };

    // The thread this runs on; the weak handle is only for guards, never locked
    // on that thread, so the thread is never the last owner of itself.
    BusThread* thread = nullptr;
    std::weak_ptr<BusThread> guard_thread;
    std::unique_ptr<sdbus::IProxy> portal;
    std::map<std::string, Pending> pending; // by request token
    std::uint64_t tokens = 0;

    // Removes a finished request later: a slot is not dropped inside its own handler.
    void forget_later(const std::string& token) {
        thread->post([self = this->self(), token](const BusThread::Connection&) { self->pending.erase(token); });
    }

    void fail(const std::string& token, kelv::Error error) {
        auto found = pending.find(token);
        if (found == pending.end() || found->second.finished) {
            return;
        }
        found->second.finished = true;
        if (auto sender = found->second.delivery->take()) {
            sender->send(std::unexpected(std::move(error)));
        }
        forget_later(token);
    }

    void granted(const std::string& token, const std::string& request_path, sdbus::IConnection& connection) {
        auto found = pending.find(token);
        if (found == pending.end() || found->second.finished) {
            return;
        }
        found->second.finished = true;
        forget_later(token);
        auto sender = found->second.delivery->take();
        if (!sender || sender->is_canceled()) {
            // Nobody waits any more (timed out or dropped): no inhibition outlives its request.
            close_request(&connection, request_path);
            return;
        }
        sender->send(std::make_unique<PortalIdleSleepGuard>(request_path, guard_thread, thread));
    }

    void subscribe_response(sdbus::IConnection& connection, const std::string& token, const std::string& path) {
        pending.at(token).responses.push_back(connection.addMatch(
            std::string("type='signal',sender='") + portal_service + "',interface='" + request_interface +
                "',member='Response',path='" + path + "'",
            [this, token, &connection](sdbus::Message& message) {
                std::uint32_t response = 2;
                std::map<std::string, sdbus::Variant> results;
                try {
                    message >> response >> results;
                } catch (const sdbus::Error& error) {
                    fail(token, failure("Idle sleep prevention request was rejected", bus_error_text(error)));
                    return;
                }
                if (response == 0) {
                    granted(token, message.getPath(), connection);
                } else {
                    fail(token, failure("Idle sleep prevention request was rejected",
                                        response == 1 ? "the user cancelled the request"
                                                      : "the request ended another way"));
                }
            }));
    }

    void acquire(sdbus::IConnection& connection, std::string reason, std::shared_ptr<Delivery> delivery) {
        const std::string token = "kelv_" + std::to_string(++tokens);
        Pending entry;
        entry.delivery = std::move(delivery);
        pending.emplace(token, std::move(entry));
        try {
            if (!portal) {
                portal = sdbus::createProxy(connection, portal_service, portal_path);
                thread->on_disconnect([self = self()] {
                    self->pending.clear();
                    self->portal.reset();
                });
            }
            // The portal names the request object after our unique name and the token;
            // listening there before calling means no answer can slip by.
            std::string sender = connection.getUniqueName().substr(1);
            std::replace(sender.begin(), sender.end(), '.', '_');
            const std::string expected_path = std::string(portal_path) + "/request/" + sender + "/" + token;
            subscribe_response(connection, token, expected_path);

            std::map<std::string, sdbus::Variant> options{{"handle_token", sdbus::Variant(token)},
                                                          {"reason", sdbus::Variant(std::move(reason))}};
            portal->callMethodAsync("Inhibit")
                .onInterface(inhibit_interface)
                .withArguments(std::string(), inhibit_suspend, options)
                .uponReplyInvoke([this, token, expected_path, &connection](const sdbus::Error* error,
                                                                            sdbus::ObjectPath handle) {
                    if (error) {
                        fail(token, failure("Failed to request idle sleep prevention", bus_error_text(*error)));
                    } else if (handle != expected_path && pending.contains(token) && !pending.at(token).finished) {
                        subscribe_response(connection, token, handle);
                    }
                });
        } catch (const sdbus::Error& error) {
            fail(token, failure("Failed to request idle sleep prevention", bus_error_text(error)));
        }
    }

    std::shared_ptr<Requests> self() { return weak_self.lock(); }
    std::weak_ptr<Requests> weak_self;
};

IdleSleepInhibitor::IdleSleepInhibitor(kelv::ForegroundExecutor foreground, kelv::BackgroundExecutor background)
    : foreground_(std::move(foreground)), background_(std::move(background)), requests_(std::make_shared<Requests>()) {
    requests_->weak_self = requests_;
}

IdleSleepInhibitor::~IdleSleepInhibitor() = default;

namespace {
kelv::Task<IdleSleepResult> await_idle_sleep_inhibition(kelv::OneshotReceiver<IdleSleepResult> receiver) {
    auto outcome = co_await receiver;
    if (!outcome) {
        co_return std::unexpected(kelv::Error{"Idle sleep prevention request was abandoned", {}});
    }
    co_return std::move(*outcome);
}
} // namespace

kelv::Task<IdleSleepResult> IdleSleepInhibitor::prevent_idle_sleep(std::string reason,
                                                                  std::chrono::milliseconds time_limit) {
    if (!thread_) {
        thread_ = std::make_shared<BusThread>("idle-inhibit", BusKind::session);
        requests_->thread = thread_.get();
        requests_->guard_thread = thread_;
    }
    auto [sender, receiver] = kelv::oneshot<IdleSleepResult>();
    auto delivery = std::make_shared<Delivery>();
    delivery->sender.emplace(std::move(sender));

    // The time limit answers unless the acquisition has already; the acquisition goes on
    // and closes what it is granted after that.
    background_.dispatcher()->dispatch_after(time_limit, kelv::Runnable([delivery] {
        if (auto sender = delivery->take()) {
            sender->send(std::unexpected(
                kelv::Error{"Idle sleep prevention acquisition timed out after 10 seconds", {}}));
        }
    }));
    thread_->post([requests = requests_, reason = std::move(reason), delivery](
                      const BusThread::Connection& connection) mutable {
        if (!connection) {
            if (auto sender = delivery->take()) {
                sender->send(std::unexpected(
                    failure("Idle sleep prevention portal is unavailable", connection.error().message)));
            }
            return;
        }
        requests->acquire(**connection, std::move(reason), std::move(delivery));
    });
    return foreground_.spawn(await_idle_sleep_inhibition(std::move(receiver)));
}

} // namespace kelv::linux_platform
