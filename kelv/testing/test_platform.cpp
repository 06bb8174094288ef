#include "kelv/testing/test_platform.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kelv/text/text_system.h"

namespace kelv {

namespace {

class TestDisplay : public PlatformDisplay {
public:
    DisplayId id() const override { return DisplayId{1}; }
    std::optional<std::array<uint8_t, 16>> uuid() const override { return std::nullopt; }
    Bounds bounds() const override { return {{0, 0}, {1920, 1080}}; }
};

class TestKeyboardLayout : public PlatformKeyboardLayout {
public:
    std::string id() const override { return "test"; }
    std::string name() const override { return "test"; }
};

class IdentityKeyboardMapper : public PlatformKeyboardMapper {
public:
    Keystroke map_keystroke(Keystroke k) const override { return k; }
};

class NoIdleSleepGuard : public IdleSleepGuard {
public:
    void release() override {}
};

// Calls a stored callback with the slot emptied, so that the callback may replace itself.
template <class F, class... Args>
auto call_slot(std::move_only_function<F>& slot, Args&&... args) {
    auto taken = std::move(slot);
    slot = nullptr;
    if constexpr (std::is_void_v<std::invoke_result_t<std::move_only_function<F>&, Args...>>) {
        if (taken) taken(std::forward<Args>(args)...);
        if (!slot) slot = std::move(taken);
    } else {
        using R = std::invoke_result_t<std::move_only_function<F>&, Args...>;
        R result{};
        if (taken) result = taken(std::forward<Args>(args)...);
        if (!slot) slot = std::move(taken);
        return result;
    }
}

}  // namespace

TestPlatform::TestPlatform(TestPlatformOptions options)
    : dispatcher_(std::make_shared<TestDispatcher>(
          options.background_threads ? std::make_shared<ThreadPool>(options.background_threads, "TestWorker")
                                     : nullptr)),
      text_system_(std::make_shared<TextSystem>()),
      display_(std::make_shared<TestDisplay>()) {}

// Work still queued when a test ends is dropped with the platform, so nothing it holds
// outlives the test (a pending timer and its coroutine would keep each other alive).
TestPlatform::~TestPlatform() { dispatcher_->shut_down(); }

std::vector<TestPlatformWindow*> TestPlatform::windows() const { return windows_; }

TestPlatformWindow* TestPlatform::window(WindowId id) const {
    for (auto* w : windows_)
        if (w->id() == id) return w;
    return nullptr;
}

BackgroundExecutor TestPlatform::background_executor() { return BackgroundExecutor(dispatcher_); }
ForegroundExecutor TestPlatform::foreground_executor() { return ForegroundExecutor(dispatcher_); }
std::shared_ptr<TextSystem> TestPlatform::text_system() { return text_system_; }

void TestPlatform::run(std::move_only_function<void()> on_launch) {
    quit_requested_ = false;
    on_launch();
    dispatcher_->run_until_parked();
}

void TestPlatform::quit() {
    quit_requested_ = true;
    auto callbacks = std::exchange(on_quit_, {});
    for (auto& callback : callbacks) callback();
}

Task<std::expected<void, Error>> TestPlatform::request_display_mode(DisplayModeRequest mode) {
    display_mode_ = std::move(mode);
    return Task<std::expected<void, Error>>::ready(std::expected<void, Error>{});
}

std::expected<std::filesystem::path, Error> TestPlatform::app_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(Error{ec.message()});
    return p;
}

std::optional<WindowId> TestPlatform::active_window() {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if ((*it)->is_active()) return (*it)->id();
    return std::nullopt;
}

std::optional<std::vector<WindowId>> TestPlatform::window_stack() {
    std::vector<WindowId> ids;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) ids.push_back((*it)->id());
    return ids;
}

std::expected<std::unique_ptr<PlatformWindow>, Error> TestPlatform::open_window(WindowId handle, WindowParams params) {
    return std::make_unique<TestPlatformWindow>(*this, handle, std::move(params));
}

OneshotReceiver<std::expected<std::vector<std::string>, Error>> TestPlatform::screen_capture_sources() {
    auto [tx, rx] = oneshot<std::expected<std::vector<std::string>, Error>>();
    tx.send(std::unexpected(Error{"screen capture is not available on the test platform"}));
    return std::move(rx);
}

Task<std::expected<void, Error>> TestPlatform::register_url_scheme(std::string_view) {
    return Task<std::expected<void, Error>>::ready(std::unexpected(Error{"register_url_scheme unimplemented"}));
}

OneshotReceiver<PathsResult> TestPlatform::prompt_for_paths(PathPromptOptions) {
    auto [tx, rx] = oneshot<PathsResult>();
    tx.send(next_paths_answer);
    return std::move(rx);
}

OneshotReceiver<NewPathResult> TestPlatform::prompt_for_new_path(std::filesystem::path, std::optional<std::string>) {
    auto [tx, rx] = oneshot<NewPathResult>();
    tx.send(next_new_path_answer);
    return std::move(rx);
}

Task<std::expected<std::unique_ptr<IdleSleepGuard>, Error>> TestPlatform::prevent_idle_sleep(std::string) {
    return Task<std::expected<std::unique_ptr<IdleSleepGuard>, Error>>::ready(
        std::unique_ptr<IdleSleepGuard>(std::make_unique<NoIdleSleepGuard>()));
}

Task<std::expected<void, Error>> TestPlatform::write_credentials(std::string url, std::string username,
                                                                 std::vector<uint8_t> password) {
    credentials_[url] = Credentials{std::move(username), std::move(password)};
    return Task<std::expected<void, Error>>::ready(std::expected<void, Error>{});
}

Task<std::expected<std::optional<Credentials>, Error>> TestPlatform::read_credentials(std::string url) {
    auto it = credentials_.find(url);
    std::optional<Credentials> found;
    if (it != credentials_.end()) found = it->second;
    return Task<std::expected<std::optional<Credentials>, Error>>::ready(std::move(found));
}

Task<std::expected<void, Error>> TestPlatform::delete_credentials(std::string url) {
    credentials_.erase(url);
    return Task<std::expected<void, Error>>::ready(std::expected<void, Error>{});
}

std::unique_ptr<PlatformKeyboardLayout> TestPlatform::keyboard_layout() { return std::make_unique<TestKeyboardLayout>(); }
std::shared_ptr<PlatformKeyboardMapper> TestPlatform::keyboard_mapper() {
    return std::make_shared<IdentityKeyboardMapper>();
}

TestPlatformWindow::TestPlatformWindow(TestPlatform& platform, WindowId id, WindowParams params)
    : platform_(platform), id_(id), bounds_(params.bounds), title_(params.title.value_or("")),
      app_id_(params.app_id.value_or("")) {
    for (auto* other : platform_.windows_) other->active_ = false;
    platform_.windows_.push_back(this);
}

TestPlatformWindow::~TestPlatformWindow() {
    auto& list = platform_.windows_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::shared_ptr<PlatformDisplay> TestPlatformWindow::display() const { return platform_.display_; }

void TestPlatformWindow::activate() {
    for (auto* other : platform_.windows_)
        if (other != this && other->active_) other->simulate_active(false);
    simulate_active(true);
}

DispatchEventResult TestPlatformWindow::simulate_input(InputEvent event) {
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (requires { e.position; }) mouse_ = e.position;
            if constexpr (requires { e.modifiers; }) modifiers_ = e.modifiers;
            if constexpr (std::is_same_v<E, MouseMoveEvent>) {
                if (!hovered_) {
                    hovered_ = true;
                    call_slot(hover_change_, true);
                }
            }
            if constexpr (std::is_same_v<E, MouseExitEvent>) hovered_ = false;
        },
        event);
    auto result = call_slot(input_, std::move(event));
    platform_.dispatcher().run_until_parked();
    return result;
}

void TestPlatformWindow::simulate_frame_request() { call_slot(request_frame_, FrameRequestOptions{}); }

void TestPlatformWindow::simulate_resize(Size size) {
    bounds_.size = size;
    call_slot(resize_, size, 1.0f);
}

void TestPlatformWindow::simulate_active(bool active) {
    active_ = active;
    call_slot(active_change_, active);
}

void TestPlatformWindow::simulate_appearance(WindowAppearance appearance) {
    appearance_ = appearance;
    call_slot(appearance_change_);
}

void TestPlatformWindow::simulate_maximized(bool maximized) {
    maximized_ = maximized;
    call_slot(state_change_);
}

void TestPlatformWindow::simulate_shown(bool shown) {
    shown_ = shown;
    call_slot(state_change_);
}

bool TestPlatformWindow::simulate_close_request() {
    bool close = true;
    if (should_close_) close = call_slot(should_close_);
    if (close && !closed_) {
        closed_ = true;
        auto cb = std::move(close_);
        close_ = nullptr;
        if (cb) cb();  // may destroy this window
    }
    return close;
}

const AccessibilityNode* TestPlatformWindow::accessibility_node(std::string_view element_id) const {
    for (const auto& node : accessibility_.nodes)
        if (node.element_id == element_id) return &node;
    return nullptr;
}

void TestPlatformWindow::simulate_accessibility_activation() {
    if (accessibility_handlers_.on_activation) accessibility_handlers_.on_activation();
    platform_.dispatcher().run_until_parked();
}

void TestPlatformWindow::simulate_accessibility_action(uint64_t node, std::string action) {
    if (accessibility_handlers_.on_action) accessibility_handlers_.on_action(node, std::move(action));
    platform_.dispatcher().run_until_parked();
}

bool TestPlatformWindow::start_drag_out(std::vector<std::filesystem::path> paths) {
    if (refuse_drag_out_) return false;
    dragged_out_ = std::move(paths);
    return true;
}

void TestPlatformWindow::draw(const FrameBuffer& frame) {
    ++frames_drawn_;
    if (!keep_frames_) return;
    // Like a display server that keeps the last frame: moved pixels are copied on this side
    // and only the painted ones are taken from the frame.
    bool same_size = frame_width_ == frame.width && frame_height_ == frame.height && !frame_.empty();
    std::vector<Bounds> whole{Bounds{{0, 0}, {float(frame.width), float(frame.height)}}};
    const auto& areas = frame.partial && same_size ? frame.painted : whole;
    if (frame.partial && same_size && frame.moved_area) {
        const Bounds& m = *frame.moved_area;
        move_pixels_within(frame_.data(), frame.width * 4,
                           PixelRect{int(m.left()), int(m.top()), int(m.size.width), int(m.size.height)},
                           int(frame.moved_by.x), int(frame.moved_by.y));
    }
    frame_width_ = frame.width;
    frame_height_ = frame.height;
    frame_.resize(size_t(frame.width) * size_t(frame.height) * 4);
    for (const auto& a : areas) {
        int x0 = std::clamp(int(a.left()), 0, frame.width), x1 = std::clamp(int(a.right()), 0, frame.width);
        int y0 = std::clamp(int(a.top()), 0, frame.height), y1 = std::clamp(int(a.bottom()), 0, frame.height);
        for (int y = y0; y < y1; ++y)
            std::memcpy(frame_.data() + (size_t(y) * size_t(frame.width) + size_t(x0)) * 4,
                        frame.pixels + size_t(y) * size_t(frame.stride) + size_t(x0) * 4, size_t(x1 - x0) * 4);
    }
}

}  // namespace kelv
