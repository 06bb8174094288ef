// Fake desktop-portal services on a private session bus, each on its own
// connection and thread: the Settings interface (values from a table, changes
// sent by the test) and the FileChooser interface (records every call and
// answers through the request object as the test chose).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/dbus_services.h"
#include "test_support/patience.h"

namespace vorna::testing {

inline constexpr const char* fake_portal_name = "org.freedesktop.portal.Desktop";
inline constexpr const char* fake_portal_path = "/org/freedesktop/portal/desktop";

// The portal's Settings: Read answers from a table (nested in a second
// variant, as the portal does); a key it lacks is an error. Reads can be held
// until the test lets them go, as a portal that is slow to answer.
class FakeSettingsPortal : public FakeService {
public:
    using Values = std::map<std::pair<std::string, std::string>, sdbus::Variant>;
    static constexpr const char* interface = "org.freedesktop.portal.Settings";

    explicit FakeSettingsPortal(Values values)
        : FakeService(kelv::linux_platform::BusKind::session), values_(std::move(values)) {
        on_bus([this](sdbus::IConnection& connection) {
            object_ = sdbus::createObject(connection, fake_portal_path);
            object_->registerMethod("Read").onInterface(interface).implementedAs(
                [this](const std::string& name_space, const std::string& key) {
                    {
                        std::unique_lock lock(hold_mutex_);
                        if (holding_) ++reads_held_;
                        hold_changed_.wait(lock, [&] { return !holding_; });
                    }
                    auto found = values_.find({name_space, key});
                    if (found == values_.end()) {
                        throw sdbus::Error("org.freedesktop.portal.Error.NotFound", "no such setting");
                    }
                    return sdbus::Variant(found->second);
                });
            object_->finishRegistration();
            connection.requestName(fake_portal_name);
        });
        on_disconnect([this] { object_.reset(); });
    }
    ~FakeSettingsPortal() override {
        release_reads();
        stop();
    }

    void hold_reads() {
        std::lock_guard lock(hold_mutex_);
        holding_ = true;
    }
    void release_reads() {
        {
            std::lock_guard lock(hold_mutex_);
            holding_ = false;
        }
        hold_changed_.notify_all();
    }
    // How many reads came while held.
    int reads_held() {
        std::lock_guard lock(hold_mutex_);
        return reads_held_;
    }

    template <class T>
    void change(const std::string& name_space, const std::string& key, T value) {
        on_bus([&](sdbus::IConnection&) {
            values_[{name_space, key}] = sdbus::Variant(value);
            auto signal = object_->createSignal(interface, "SettingChanged");
            signal << name_space << key << sdbus::Variant(value);
            object_->emitSignal(signal);
        });
    }

private:
    Values values_;
    std::unique_ptr<sdbus::IObject> object_;
    std::mutex hold_mutex_;
    std::condition_variable hold_changed_;
    bool holding_ = false;
    int reads_held_ = 0;
};

// The portal's FileChooser: OpenFile and SaveFile return the request object's
// path and answer there with the next queued answer (a response code and the
// URIs), or never when none is queued.
class FakeFileChooser : public FakeService {
public:
    static constexpr const char* interface = "org.freedesktop.portal.FileChooser";
    struct Answer {
        std::uint32_t response = 0;
        std::vector<std::string> uris;
    };
    struct Call {
        std::string method;
        std::string parent;
        std::string title;
        std::map<std::string, sdbus::Variant> options;
        bool has(const std::string& option) const { return options.contains(option); }
        template <class T>
        std::optional<T> option(const std::string& name) const {
            auto found = options.find(name);
            if (found == options.end() || !found->second.template containsValueOfType<T>()) return std::nullopt;
            return found->second.template get<T>();
        }
    };

    FakeFileChooser() : FakeService(kelv::linux_platform::BusKind::session) {
        on_bus([this](sdbus::IConnection& connection) {
            object_ = sdbus::createObject(connection, fake_portal_path);
            for (const char* method : {"OpenFile", "SaveFile"}) {
                object_->registerMethod(method).onInterface(interface).implementedAs(
                    [this, method](const std::string& parent, const std::string& title,
                                   const std::map<std::string, sdbus::Variant>& options) {
                        return request(method, parent, title, options);
                    });
            }
            object_->finishRegistration();
            connection.requestName(fake_portal_name);
        });
        on_disconnect([this] {
            requests_.clear();
            object_.reset();
        });
    }
    ~FakeFileChooser() override { stop(); }

    void answer_next(Answer answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    // The calls so far, waiting up to `limit` for at least `count`.
    std::vector<Call> calls(std::size_t count = 0, std::chrono::milliseconds limit = vorna::testing::event_patience) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (calls_.size() >= count || std::chrono::steady_clock::now() > deadline) return calls_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    sdbus::ObjectPath request(const std::string& method, const std::string& parent, const std::string& title,
                              const std::map<std::string, sdbus::Variant>& options) {
        std::string sender = object_->getCurrentlyProcessedMessage()->getSender().substr(1);
        std::replace(sender.begin(), sender.end(), '.', '_');
        std::string token = "t";
        if (auto found = options.find("handle_token");
            found != options.end() && found->second.containsValueOfType<std::string>()) {
            token = found->second.get<std::string>();
        }
        const std::string path = std::string(fake_portal_path) + "/request/" + sender + "/" + token;
        std::optional<Answer> answer;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({method, parent, title, options});
            if (!answers_.empty()) {
                answer = std::move(answers_.front());
                answers_.pop_front();
            }
        }
        if (answer) {
            // After the reply, as the portal answers once the user has chosen.
            later([this, path, answer = std::move(*answer)](sdbus::IConnection& connection) {
                auto& request_object = requests_.emplace_back(sdbus::createObject(connection, path));
                auto signal = request_object->createSignal("org.freedesktop.portal.Request", "Response");
                std::map<std::string, sdbus::Variant> results;
                results.emplace("uris", sdbus::Variant(answer.uris));
                signal << answer.response << results;
                request_object->emitSignal(signal);
            });
        }
        return sdbus::ObjectPath(path);
    }

    std::mutex mutex_;
    std::deque<Answer> answers_;
    std::vector<Call> calls_;
    // Touched on the service's thread only.
    std::unique_ptr<sdbus::IObject> object_;
    std::vector<std::unique_ptr<sdbus::IObject>> requests_;
};

} // namespace vorna::testing
