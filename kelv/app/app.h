#pragma once
// The application object: owns the platform, entities, globals, windows, actions and key
// bindings. Everything here runs on the main thread.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "kelv/app/entity.h"
#include "kelv/app/platform.h"
#include "kelv/app/subscription.h"
#include "kelv/element/element.h"
#include "kelv/executor/executor.h"
#include "kelv/paint/paint_context.h"
#include "kelv/platform/action.h"
#include "kelv/window/keymap.h"
#include "kelv/window/window_host.h"

namespace kelv {

class Window;

namespace detail {
// Aborts with a message naming the entity's type: updating an entity while an update of it
// is running is a bug, as is updating one whose value is not built yet.
[[noreturn]] void entity_update_refused(EntityId id, const std::type_info& type, bool has_value);
}  // namespace detail

struct WindowOptions {
    WindowParams params;
};

class App final : public WindowHost {
public:
    explicit App(std::unique_ptr<Platform> platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Platform& platform() { return *platform_; }
    ForegroundExecutor& foreground_executor() override { return foreground_; }
    BackgroundExecutor& background_executor() { return background_; }
    TextSystem& text_system() override { return *text_system_; }
    const Theme* theme() override;
    // Aborts debug and test builds when called off the main thread (see check_main_thread).
    void check_main_thread(std::string_view what) const override { kelv::check_main_thread(*foreground_.dispatcher(), what); }

    // Runs the platform's loop; `on_launch` runs once it is ready.
    void run(std::function<void(App&)> on_launch);
    void quit();
    // Called when the last window has closed (the app decides whether to quit).
    void on_last_window_closed(std::function<void(App&)> hook) { last_window_closed_ = std::move(hook); }
    // Called after every window has closed and left the window list, for the whole run.
    void on_window_closed(std::function<void(App&, WindowId)> observer) { window_closed_observers_.push_back(std::move(observer)); }

    // --- entities ---
    template <class T, class F>
    Entity<T> new_entity(F&& build);  // build(Context<T>&) -> T
    template <class T>
    Entity<T> new_entity_value(T value);
    void notify(EntityId id);
    // Calls `f` after each notify of `id`, until the subscription is dropped.
    Subscription observe_id(EntityId id, std::function<void(App&)> f);
    template <class E>
    Subscription subscribe_id(EntityId id, std::function<void(const E&, App&)> f);
    template <class E>
    void emit_from(EntityId id, const E& event);

    // --- globals ---
    template <class G>
    void set_global(G value) { globals_[typeid(G)] = std::make_shared<G>(std::move(value)); }
    template <class G>
    bool has_global() const { return globals_.contains(typeid(G)); }
    template <class G>
    G& global() { return *static_cast<G*>(globals_.at(typeid(G)).get()); }
    template <class G>
    G* try_global() {
        auto it = globals_.find(typeid(G));
        return it == globals_.end() ? nullptr : static_cast<G*>(it->second.get());
    }
    template <class G>
    const G* try_global() const {
        auto it = globals_.find(typeid(G));
        return it == globals_.end() ? nullptr : static_cast<const G*>(it->second.get());
    }

    // --- windows ---
    // Opens a window whose root view is `build(window, app)`'s element renderer.
    [[nodiscard]] std::expected<WindowId, Error> open_window(WindowOptions options,
                                               std::function<std::function<AnyElement(Window&, App&)>(Window&, App&)> build);
    template <class V, class F>
    [[nodiscard]] std::expected<WindowId, Error> open_window_with_view(WindowOptions options, F&& build_view);
    Window* window(WindowId id) override;
    std::vector<WindowId> windows() const;
    // Closes a window now (as if the platform reported it closed).
    void close_window(WindowId id);
    // Asks every window that changed to draw (the platform normally asks per frame).
    void refresh_windows();

    // --- actions and keys ---
    using ActionBuilder = std::function<std::expected<std::unique_ptr<Action>, Error>(std::string_view data)>;
    template <class A>
    void register_action();
    std::vector<std::string> registered_actions() const;
    // Builds a registered action by name; `data` is the action's own text form, if it takes one.
    [[nodiscard]] std::expected<std::unique_ptr<Action>, Error> build_action(std::string_view name, std::string_view data = {}) const;
    void bind_keys(std::vector<KeyBinding> bindings);
    void clear_key_bindings() { keymap_.clear(); }
    Keymap& keymap() override { return keymap_; }
    // App-level handler, run when no element on the focus path handled the action.
    template <class A>
    void on_action(std::function<void(const A&, App&)> f) {
        global_actions_[typeid(A)].push_back([f = std::move(f)](const Action& a, App& app) { f(static_cast<const A&>(a), app); });
    }
    bool dispatch_global_action(const Action& action) override;
    bool has_global_action_handler(const Action& action) const { return global_actions_.contains(action.type()); }
    void set_menus(std::vector<Menu> menus) { platform_->set_menus(std::move(menus)); }

    // --- assets ---
    void set_asset_loader(AssetLoader loader) { assets_ = std::move(loader); }
    const AssetLoader& assets() const override { return assets_; }

    // Internal: entity bookkeeping used by handles.
    template <class T, class F>
    decltype(auto) update_entity(const std::shared_ptr<EntityCell<T>>& cell, F&& f);
    void flush_effects() override;
    // While a window draws, the entities its frame reads (updates or reads through handles)
    // are noted in `reads`, so that a later notify redraws only the windows that showed them.
    void begin_frame_reads(std::vector<EntityId>* reads) override { frame_reads_ = reads; }
    void note_read(EntityId id) const {
        if (frame_reads_) frame_reads_->push_back(id);
    }

private:
    // What windows ask of the platform through the app.
    void set_cursor_style(CursorStyle style) override { platform_->set_cursor_style(style); }
    void hide_cursor_until_mouse_moves() override { platform_->hide_cursor_until_mouse_moves(); }
    std::optional<ClipboardItem> read_from_clipboard() override { return platform_->read_from_clipboard(); }
    void write_to_clipboard(ClipboardItem item) override { platform_->write_to_clipboard(std::move(item)); }
    void window_closed(WindowId id);

    std::unique_ptr<Platform> platform_;
    ForegroundExecutor foreground_;
    BackgroundExecutor background_;
    std::shared_ptr<TextSystem> text_system_;
    EntityId next_entity_ = 1;
    uint64_t next_subscription_ = 1;
    uint64_t next_window_ = 1;
    int update_depth_ = 0;
    std::vector<EntityId>* frame_reads_ = nullptr;
    bool flushing_ = false;
    std::vector<EntityId> pending_notifies_;
    std::vector<std::function<void(App&)>> pending_events_;
    std::unordered_map<EntityId, std::vector<std::pair<uint64_t, std::function<void(App&)>>>> observers_;
    std::map<std::pair<EntityId, std::type_index>, std::vector<std::pair<uint64_t, std::function<void(const void*, App&)>>>>
        subscribers_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> globals_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::map<std::string, ActionBuilder, std::less<>> action_builders_;
    std::unordered_map<std::type_index, std::vector<std::function<void(const Action&, App&)>>> global_actions_;
    Keymap keymap_;
    AssetLoader assets_;
    std::function<void(App&)> last_window_closed_;
    std::vector<std::function<void(App&, WindowId)>> window_closed_observers_;
};

// What a task sees of the app: it may outlive views, so it reaches entities by weak handles.
class AsyncApp {
public:
    explicit AsyncApp(App& app) : app_(&app) {}
    App& app() { return *app_; }
    BackgroundExecutor& background() { return app_->background_executor(); }
    ForegroundExecutor& foreground() { return app_->foreground_executor(); }
    Task<void> timer(Duration d) { return app_->foreground_executor().timer(d); }
    template <class F>
    decltype(auto) update(F&& f) {
        auto r = [&]() -> decltype(auto) { return f(*app_); };
        return r();
    }

private:
    App* app_;
};

template <class T>
class Context {
public:
    Context(App& app, std::shared_ptr<EntityCell<T>> cell) : app_(app), cell_(std::move(cell)) {}
    App& app() { return app_; }
    operator App&() { return app_; }
    Entity<T> entity() const { return Entity<T>(cell_); }
    WeakEntity<T> weak_entity() const { return WeakEntity<T>(cell_, cell_->id); }
    EntityId entity_id() const { return cell_->id; }

    // Marks the entity changed: observers run and windows redraw.
    void notify() { app_.notify(cell_->id); }
    template <class E>
    void emit(const E& event) { app_.emit_from(cell_->id, event); }

    // Runs `f(self, observed, cx)` whenever `other` notifies, while both live.
    template <class O>
    Subscription observe(const Entity<O>& other, std::function<void(T&, Entity<O>, Context<T>&)> f) {
        auto weak = weak_entity();
        auto weak_other = other.downgrade();
        return app_.observe_id(other.id(), [weak, weak_other, f = std::move(f)](App& app) {
            auto o = weak_other.upgrade();
            if (!o) return;
            weak.update(app, [&](T& self, Context<T>& cx) { f(self, *o, cx); });
        });
    }
    template <class E, class O>
    Subscription subscribe(const Entity<O>& other, std::function<void(T&, Entity<O>, const E&, Context<T>&)> f) {
        auto weak = weak_entity();
        auto weak_other = other.downgrade();
        return app_.subscribe_id<E>(other.id(), [weak, weak_other, f = std::move(f)](const E& e, App& app) {
            auto o = weak_other.upgrade();
            if (!o) return;
            weak.update(app, [&](T& self, Context<T>& cx) { f(self, *o, e, cx); });
        });
    }

    // Starts `f(AsyncApp&) -> Task<R>` on the main thread; keep, detach or drop the task.
    template <class F>
    auto spawn(F f) {
        App* app = &app_;
        return app_.foreground_executor().spawn([f = std::move(f), async = AsyncApp(*app)]() mutable { return f(async); });
    }

    // An element listener that calls a method of this view while it lives.
    template <class E>
    Listener<E> listener(void (T::*method)(const E&, Window&, Context<T>&)) {
        return [weak = weak_entity(), method](const E& e, Window& w, App& app) {
            weak.update(app, [&](T& self, Context<T>& cx) { (self.*method)(e, w, cx); });
        };
    }
    template <class E, class F>
    Listener<E> listener(F f) {
        return [weak = weak_entity(), f = std::move(f)](const E& e, Window& w, App& app) mutable {
            weak.update(app, [&](T& self, Context<T>& cx) { f(self, e, w, cx); });
        };
    }

private:
    App& app_;
    std::shared_ptr<EntityCell<T>> cell_;
};

// --- template definitions ------------------------------------------------------------

template <class T, class F>
decltype(auto) App::update_entity(const std::shared_ptr<EntityCell<T>>& cell, F&& f) {
    check_main_thread("updating an entity");
    if (cell->leased || !cell->value) detail::entity_update_refused(cell->id, typeid(T), cell->value.has_value());
    cell->leased = true;
    note_read(cell->id);
    ++update_depth_;
    Context<T> cx(*this, cell);
    struct Release {
        App& app;
        EntityCell<T>& cell;
        ~Release() {
            cell.leased = false;
            if (--app.update_depth_ == 0) app.flush_effects();
        }
    } release{*this, *cell};
    return f(*cell->value, cx);
}

template <class T>
const T& Entity<T>::read(const App& app) const {
    app.check_main_thread("reading an entity");
    app.note_read(cell_->id);
    return *cell_->value;
}

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& f) const {
    return app.update_entity(cell_, std::forward<F>(f));
}

template <class T>
template <class F>
bool WeakEntity<T>::update(AsyncApp& app, F&& f) const {
    return update(app.app(), std::forward<F>(f));
}

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
    check_main_thread("creating an entity");
    auto cell = std::make_shared<EntityCell<T>>();
    cell->id = next_entity_++;
    cell->app = this;
    cell->leased = true;
    {
        Context<T> cx(*this, cell);
        cell->value.emplace(build(cx));
    }
    cell->leased = false;
    return Entity<T>(cell);
}

template <class T>
Entity<T> App::new_entity_value(T value) {
    return new_entity<T>([&](Context<T>&) { return std::move(value); });
}

template <class E>
Subscription App::subscribe_id(EntityId id, std::function<void(const E&, App&)> f) {
    uint64_t sub = next_subscription_++;
    auto key = std::make_pair(id, std::type_index(typeid(E)));
    subscribers_[key].emplace_back(sub, [f = std::move(f)](const void* e, App& app) { f(*static_cast<const E*>(e), app); });
    return Subscription([this, key, sub] {
        auto it = subscribers_.find(key);
        if (it == subscribers_.end()) return;
        std::erase_if(it->second, [sub](const auto& p) { return p.first == sub; });
    });
}

template <class E>
void App::emit_from(EntityId id, const E& event) {
    pending_events_.push_back([id, event](App& app) {
        auto it = app.subscribers_.find(std::make_pair(id, std::type_index(typeid(E))));
        if (it == app.subscribers_.end()) return;
        auto copy = it->second;
        for (auto& [sub, f] : copy) f(&event, app);
    });
    if (update_depth_ == 0) flush_effects();
}

template <class A>
void App::register_action() {
    action_builders_[std::string(A::action_name)] = [](std::string_view data) -> std::expected<std::unique_ptr<Action>, Error> {
        if constexpr (requires { A::from_data(data); }) {
            auto a = A::from_data(data);
            if (!a) return std::unexpected(a.error());
            return std::unique_ptr<Action>(std::make_unique<A>(std::move(*a)));
        } else {
            return std::unique_ptr<Action>(std::make_unique<A>());
        }
    };
}

// A view: an entity whose value renders an element tree.
template <class V>
std::function<AnyElement(Window&, App&)> view_renderer(Entity<V> view) {
    return [view](Window& w, App& app) { return view.update(app, [&](V& v, Context<V>& cx) { return v.render(w, cx); }); };
}

// Embeds a child view in an element tree; it renders when the tree is laid out.
class ViewElement : public Element {
public:
    explicit ViewElement(std::function<AnyElement(Window&, App&)> render) : render_(std::move(render)) {}
    AnyElement expand(Window& w, App& app) override { return render_(w, app); }

private:
    std::function<AnyElement(Window&, App&)> render_;
};
template <class V>
AnyElement view(Entity<V> v) {
    return AnyElement(ViewElement(view_renderer(std::move(v))));
}

template <class V, class F>
std::expected<WindowId, Error> App::open_window_with_view(WindowOptions options, F&& build_view) {
    return open_window(std::move(options), [build_view = std::forward<F>(build_view)](Window& w, App& app) mutable {
        Entity<V> v = build_view(w, app);
        return view_renderer(std::move(v));
    });
}

}  // namespace kelv
