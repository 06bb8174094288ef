#include "kelv/app/app.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kelv/app/text_input_keys.h"
#include "kelv/text/text_system.h"
#include "kelv/paint/theme.h"
#include "kelv/window/window.h"

namespace kelv {

void detail::entity_update_refused(EntityId id, const std::type_info& type, bool has_value) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    const char* name = status == 0 && demangled ? demangled.get() : type.name();
    if (has_value) {
        std::fprintf(stderr,
                     "kelv: re-entrant update of entity %llu of type %s: an update of it is already running "
                     "further up the stack; use the value it was given there, or post the work for later\n",
                     static_cast<unsigned long long>(id), name);
    } else {
        std::fprintf(stderr, "kelv: update of entity %llu of type %s before its value was built\n",
                     static_cast<unsigned long long>(id), name);
    }
    std::fflush(stderr);
    std::abort();
}

const Theme* App::theme() { return try_global<Theme>(); }

App::App(std::unique_ptr<Platform> platform)
    : platform_(std::move(platform)),
      foreground_(platform_->foreground_executor()),
      background_(platform_->background_executor()),
      text_system_(platform_->text_system()) {
    bind_text_input_keys(*this);
}

App::~App() {
    // Windows first: their trees hold listeners that refer to entities and the app.
    auto windows = std::move(windows_);
    windows.clear();
    globals_.clear();
}

void App::run(std::function<void(App&)> on_launch) {
    platform_->run([this, on_launch = std::move(on_launch)]() mutable { on_launch(*this); });
}

void App::quit() { platform_->quit(); }

void App::notify(EntityId id) {
    check_main_thread("notifying an entity");
    pending_notifies_.push_back(id);
    if (update_depth_ == 0) flush_effects();
}

Subscription App::observe_id(EntityId id, std::function<void(App&)> f) {
    uint64_t sub = next_subscription_++;
    observers_[id].emplace_back(sub, std::move(f));
    return Subscription([this, id, sub] {
        auto it = observers_.find(id);
        if (it == observers_.end()) return;
        std::erase_if(it->second, [sub](const auto& p) { return p.first == sub; });
        if (it->second.empty()) observers_.erase(it);
    });
}

void App::flush_effects() {
    if (flushing_) return;
    flushing_ = true;
    while (!pending_notifies_.empty() || !pending_events_.empty()) {
        auto notifies = std::move(pending_notifies_);
        pending_notifies_.clear();
        for (EntityId id : notifies) {
            for (auto& w : windows_)
                if (w->read_in_last_frame(id)) w->refresh();
            auto it = observers_.find(id);
            if (it == observers_.end()) continue;
            auto copy = it->second;
            for (auto& [sub, f] : copy) f(*this);
        }
        auto events = std::move(pending_events_);
        pending_events_.clear();
        for (auto& e : events) e(*this);
    }
    flushing_ = false;
}

std::expected<WindowId, Error> App::open_window(
    WindowOptions options, std::function<std::function<AnyElement(Window&, App&)>(Window&, App&)> build) {
    WindowId id{next_window_++};
    auto pw = platform_->open_window(id, options.params);
    if (!pw) return std::unexpected(pw.error());
    auto window = std::make_unique<Window>(*this, *this, id, std::move(*pw));
    Window& w = *window;
    windows_.push_back(std::move(window));
    w.on_closed([this, id] { window_closed(id); });
    w.set_root(build(w, *this));
    if (options.params.show) (void)w.platform_window().show();
    return id;
}

Window* App::window(WindowId id) {
    for (auto& w : windows_)
        if (w->id() == id) return w.get();
    return nullptr;
}

std::vector<WindowId> App::windows() const {
    std::vector<WindowId> ids;
    for (auto& w : windows_) ids.push_back(w->id());
    return ids;
}

void App::close_window(WindowId id) { window_closed(id); }

void App::window_closed(WindowId id) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [id](auto& w) { return w->id() == id; });
    if (it == windows_.end()) return;
    auto closing = std::move(*it);
    windows_.erase(it);
    closing.reset();
    auto observers = window_closed_observers_;
    for (auto& observer : observers) observer(*this, id);
    if (windows_.empty() && last_window_closed_) {
        auto hook = std::move(last_window_closed_);
        last_window_closed_ = nullptr;
        hook(*this);
        if (!last_window_closed_) last_window_closed_ = std::move(hook);
    }
}

void App::refresh_windows() {
    for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i]->needs_redraw()) windows_[i]->draw();
}

std::vector<std::string> App::registered_actions() const {
    std::vector<std::string> names;
    for (auto& [name, b] : action_builders_) names.push_back(name);
    return names;
}

std::expected<std::unique_ptr<Action>, Error> App::build_action(std::string_view name, std::string_view data) const {
    auto it = action_builders_.find(name);
    if (it == action_builders_.end()) return std::unexpected(Error{"unknown action \"" + std::string(name) + "\""});
    return it->second(data);
}

void App::bind_keys(std::vector<KeyBinding> bindings) {
    for (auto& b : bindings) keymap_.add(std::move(b));
}

bool App::dispatch_global_action(const Action& action) {
    auto it = global_actions_.find(action.type());
    if (it == global_actions_.end() || it->second.empty()) return false;
    auto handlers = it->second;
    for (auto& h : handlers) h(action, *this);
    flush_effects();
    return true;
}

}  // namespace kelv
