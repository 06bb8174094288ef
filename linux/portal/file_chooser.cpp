#include "linux/portal/file_chooser.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "base/file_url.h"
#include "linux/dbus/bus.h"
#include "linux/portal/portal_names.h"

namespace kelv::linux_platform {
namespace {

constexpr const char* file_chooser_interface = "org.freedesktop.portal.FileChooser";
constexpr const char* request_interface = "org.freedesktop.portal.Request";

using Options = std::map<std::string, sdbus::Variant>;

// The bus's own answers for a name nobody owns or an object that lacks the
// interface: no front end offers a chooser.
bool means_no_front_end(const sdbus::Error& error) {
    static constexpr std::string_view names[] = {
        "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.UnknownMethod",  "org.freedesktop.DBus.Error.UnknownInterface",
        "org.freedesktop.DBus.Error.UnknownObject",
    };
    return std::ranges::find(names, error.getName()) != std::end(names);
}

kelv::Error request_failure(const sdbus::Error& error) {
    if (means_no_front_end(error)) {
        return file_picker_unavailable_error();
    }
    return kelv::Error{"Failed to ask the desktop portal for a file chooser", {bus_error_text(error)}};
}

struct DialogCall {
    const char* method;
    const char* title;
    Options options;
};

DialogCall open_file_call(const kelv::PathPromptOptions& prompt) {
    DialogCall call{"OpenFile", prompt.directories ? "Open Folder" : "Open File", {}};
    if (prompt.prompt) {
        call.options.emplace("accept_label", sdbus::Variant(*prompt.prompt));
    }
    call.options.emplace("multiple", sdbus::Variant(prompt.multiple));
    call.options.emplace("directory", sdbus::Variant(prompt.directories));
    return call;
}

DialogCall save_file_call(const std::filesystem::path& folder, const std::optional<std::string>& suggested_name) {
    DialogCall call{"SaveFile", "Save File", {}};
    const std::string& bytes = folder.native();
    // The portal takes the folder as a NUL-terminated byte string: a folder
    // holding a NUL cannot be said, and the dialog starts where it likes.
    if (bytes.find('\0') == std::string::npos) {
        std::vector<std::uint8_t> terminated(bytes.begin(), bytes.end());
        terminated.push_back(0);
        call.options.emplace("current_folder", sdbus::Variant(std::move(terminated)));
    }
    if (suggested_name) {
        call.options.emplace("current_name", sdbus::Variant(*suggested_name));
    }
    return call;
}

} // namespace

kelv::Error file_picker_unavailable_error() {
    return kelv::Error{"Couldn't open file picker due to missing xdg-desktop-portal implementation.", {}};
}

std::string parent_window_text(const std::optional<WindowIdentifier>& parent) {
    if (!parent) {
        return {};
    }
    if (const auto* x11 = std::get_if<X11WindowIdentifier>(&*parent)) {
        return fmt::format("x11:{:x}", x11->window);
    }
    return "wayland:" + std::get<WaylandWindowIdentifier>(*parent).exported_handle;
}

// The requests waiting for their Response; touched on the bus thread only.
struct FileChooserPortal::Requests {
    struct Pending {
        std::optional<kelv::OneshotSender<ChosenUris>> sender;
        std::vector<sdbus::Slot> responses;
        Pending() = default;
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        // A request dropped unanswered (the connection went) still answers its caller.
        ~Pending() {
            if (sender) {
                sender->send(std::unexpected(
                    kelv::Error{"The desktop portal connection closed before the file chooser answered", {}}));
            }
        }
    };

    BusThread* thread = nullptr;
    std::unique_ptr<sdbus::IProxy> portal;
    std::map<std::string, Pending> pending; // by handle token
    std::uint64_t tokens = 0;
    bool hooked = false;

    void finish(const std::string& token, ChosenUris answer) {
        auto found = pending.find(token);
        if (found == pending.end() || !found->second.sender) {
            return;
        }
        auto sender = std::move(found->second.sender);
        found->second.sender.reset();
        sender->send(std::move(answer));
        // The slot whose handler runs now is dropped later, not inside itself.
        thread->post([self = weak_self, token](const BusThread::Connection&) {
            if (auto requests = self.lock()) {
                requests->pending.erase(token);
            }
        });
    }

    void subscribe_response(sdbus::IConnection& connection, const std::string& token, const std::string& path) {
        pending.at(token).responses.push_back(connection.addMatch(
            std::string("type='signal',sender='") + portal_service + "',interface='" + request_interface +
                "',member='Response',path='" + path + "'",
            [this, token](sdbus::Message& message) {
                std::uint32_t response = 2;
                Options results;
                try {
                    message >> response >> results;
                } catch (const sdbus::Error& error) {
                    finish(token, std::unexpected(kelv::Error{"The desktop portal sent a malformed answer",
                                                              {bus_error_text(error)}}));
                    return;
                }
                if (response != 0) {
                    finish(token, std::optional<std::vector<std::string>>()); // cancelled or ended otherwise
                    return;
                }
                std::vector<std::string> uris;
                if (auto found = results.find("uris");
                    found != results.end() && found->second.containsValueOfType<std::vector<std::string>>()) {
                    uris = found->second.get<std::vector<std::string>>();
                }
                finish(token, std::optional(std::move(uris)));
            }));
    }

    void ask(sdbus::IConnection& connection, DialogCall call, std::string parent,
             kelv::OneshotSender<ChosenUris> sender) {
        const std::string token = "kelv_chooser_" + std::to_string(++tokens);
        pending[token].sender.emplace(std::move(sender));
        try {
            if (!portal) {
                portal = sdbus::createProxy(connection, portal_service, portal_path);
            }
            if (!hooked) {
                hooked = true;
                thread->on_disconnect([self = weak_self] {
                    if (auto requests = self.lock()) {
                        requests->pending.clear();
                        requests->portal.reset();
                        requests->hooked = false;
                    }
                });
            }
            // The portal names the request object after our unique name and the
            // token; listening there before calling means no answer slips by.
            std::string unique = connection.getUniqueName().substr(1);
            std::replace(unique.begin(), unique.end(), '.', '_');
            const std::string expected_path = std::string(portal_path) + "/request/" + unique + "/" + token;
            subscribe_response(connection, token, expected_path);
            call.options.emplace("handle_token", sdbus::Variant(token));
            portal->callMethodAsync(call.method)
                .onInterface(file_chooser_interface)
                .withArguments(parent, std::string(call.title), call.options)
                .uponReplyInvoke([this, token, expected_path, &connection](const sdbus::Error* error,
                                                                           sdbus::ObjectPath handle) {
                    auto found = pending.find(token);
                    if (found == pending.end() || !found->second.sender) {
                        return;
                    }
                    if (error) {
                        finish(token, std::unexpected(request_failure(*error)));
                    } else if (handle != expected_path) {
                        // An older portal picks its own request path: listen there too.
                        subscribe_response(connection, token, handle);
                    }
                });
        } catch (const sdbus::Error& error) {
            finish(token, std::unexpected(request_failure(error)));
        }
    }

    std::weak_ptr<Requests> weak_self;
};

FileChooserPortal::FileChooserPortal()
    : requests_(std::make_shared<Requests>()),
      thread_(std::make_unique<BusThread>("file-chooser", BusKind::session)) {
    requests_->weak_self = requests_;
    requests_->thread = thread_.get();
}

FileChooserPortal::~FileChooserPortal() { thread_.reset(); }

namespace {

kelv::OneshotReceiver<ChosenUris> post_request(
    BusThread& thread, std::move_only_function<void(sdbus::IConnection&, kelv::OneshotSender<ChosenUris>)> ask) {
    auto [sender, receiver] = kelv::oneshot<ChosenUris>();
    thread.post([sender = std::move(sender), ask = std::move(ask)](const BusThread::Connection& connection) mutable {
        if (!connection) {
            sender.send(std::unexpected(connection.error()));
            return;
        }
        ask(**connection, std::move(sender));
    });
    return std::move(receiver);
}

} // namespace

kelv::OneshotReceiver<ChosenUris> FileChooserPortal::open_file(std::string parent,
                                                               const kelv::PathPromptOptions& options) {
    return post_request(*thread_,
                        [requests = requests_, call = open_file_call(options), parent = std::move(parent)](
                            sdbus::IConnection& connection, kelv::OneshotSender<ChosenUris> sender) mutable {
                            requests->ask(connection, std::move(call), std::move(parent), std::move(sender));
                        });
}

kelv::OneshotReceiver<ChosenUris> FileChooserPortal::save_file(std::string parent, const std::filesystem::path& folder,
                                                               const std::optional<std::string>& suggested_name) {
    return post_request(*thread_,
                        [requests = requests_, call = save_file_call(folder, suggested_name), parent = std::move(parent)](
                            sdbus::IConnection& connection, kelv::OneshotSender<ChosenUris> sender) mutable {
                            requests->ask(connection, std::move(call), std::move(parent), std::move(sender));
                        });
}

namespace {

// The answer of a request whose sender went without a word (the portal thread stopped).
kelv::Error abandoned() { return kelv::Error{"The file chooser request was abandoned", {}}; }

} // namespace

kelv::Task<kelv::PathsResult> prompt_for_paths_task(std::shared_ptr<FileChooserPortal> portal, DialogParent parent,
                                                    kelv::PathPromptOptions options) {
    const std::optional<WindowIdentifier> window = co_await std::move(parent);
    auto receiver = portal->open_file(parent_window_text(window), options);
    // The answer may come on the portal's own thread: the task must not be what keeps that thread.
    portal.reset();
    auto answer = co_await receiver;
    if (!answer) {
        co_return std::unexpected(abandoned());
    }
    if (!*answer) {
        co_return std::unexpected(std::move(answer->error()));
    }
    if (!**answer) {
        co_return std::optional<std::vector<std::filesystem::path>>();
    }
    std::vector<std::filesystem::path> paths;
    for (const std::string& uri : ***answer) {
        if (auto path = vorna::base::file_url_to_path(uri)) {
            paths.emplace_back(std::move(*path));
        }
    }
    co_return std::optional(std::move(paths));
}

kelv::Task<kelv::NewPathResult> prompt_for_new_path_task(std::shared_ptr<FileChooserPortal> portal,
                                                         DialogParent parent, std::filesystem::path folder,
                                                         std::optional<std::string> suggested_name) {
    const std::optional<WindowIdentifier> window = co_await std::move(parent);
    auto receiver = portal->save_file(parent_window_text(window), folder, suggested_name);
    portal.reset();
    auto answer = co_await receiver;
    if (!answer) {
        co_return std::unexpected(abandoned());
    }
    if (!*answer) {
        co_return std::unexpected(std::move(answer->error()));
    }
    if (!**answer || (**answer)->empty()) {
        co_return std::optional<std::filesystem::path>();
    }
    std::optional<std::string> path = vorna::base::file_url_to_path((**answer)->front());
    if (!path) {
        co_return std::optional<std::filesystem::path>();
    }
    co_return std::optional<std::filesystem::path>(std::move(*path));
}

} // namespace kelv::linux_platform
