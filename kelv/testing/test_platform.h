#pragma once
// An in-memory platform for tests and headless runs: windows of a fixed size at scale 1
// that keep their callbacks, so synthetic input goes through the framework's real dispatch
// path, and keep the last frame drawn. Executors run on a TestDispatcher with a virtual clock;
// background work runs there too, or on real worker threads when asked for.

#include <map>
#include <memory>
#include <vector>

#include "kelv/app/platform.h"
#include "kelv/executor/test_dispatcher.h"

namespace kelv {

class TestPlatformWindow;

struct TestPlatformOptions {
    // 0: background work runs on the test's thread when the dispatcher is run; otherwise on
    // a pool of this many worker threads.
    size_t background_threads = 0;
};

class TestPlatform : public Platform {
public:
    explicit TestPlatform(TestPlatformOptions options = {});
    ~TestPlatform() override;

    TestDispatcher& dispatcher() { return *dispatcher_; }
    const std::shared_ptr<TestDispatcher>& shared_dispatcher() const { return dispatcher_; }
    // The open windows, oldest first.
    std::vector<TestPlatformWindow*> windows() const;
    TestPlatformWindow* window(WindowId id) const;
    bool quit_requested() const { return quit_requested_; }
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    const std::vector<NotificationRequest>& notifications() const { return notifications_; }
    CursorStyle cursor_style() const { return cursor_style_; }
    // Answers for the next path prompts.
    PathsResult next_paths_answer = std::optional<std::vector<std::filesystem::path>>{};
    NewPathResult next_new_path_answer = std::optional<std::filesystem::path>{};

    BackgroundExecutor background_executor() override;
    ForegroundExecutor foreground_executor() override;
    std::shared_ptr<TextSystem> text_system() override;
    void run(std::move_only_function<void()> on_launch) override;
    void quit() override;
    void restart(std::optional<std::filesystem::path>, std::vector<std::string>) override { quit(); }
    void set_startup_display_mode(DisplayModeRequest mode) override { display_mode_ = std::move(mode); }
    Task<std::expected<void, Error>> request_display_mode(DisplayModeRequest mode) override;
    DisplayModeRequest display_mode() override { return display_mode_; }
    std::string_view display_backend_name() override { return "test"; }
    void activate(bool) override {}
    void hide() override {}
    void hide_other_apps() override {}
    void unhide_other_apps() override {}
    void on_quit(std::move_only_function<void()> callback) override { on_quit_.push_back(std::move(callback)); }
    std::expected<std::filesystem::path, Error> app_path() override;
    std::expected<std::filesystem::path, Error> path_for_auxiliary_executable(std::string_view) override {
        return std::unexpected(Error{"no auxiliary executables on the test platform"});
    }

    std::vector<std::shared_ptr<PlatformDisplay>> displays() override { return {display_}; }
    std::shared_ptr<PlatformDisplay> primary_display() override { return display_; }
    void on_displays_changed(std::move_only_function<void()> callback) override { displays_changed_ = std::move(callback); }
    std::optional<WindowId> active_window() override;
    std::optional<std::vector<WindowId>> window_stack() override;
    std::expected<std::unique_ptr<PlatformWindow>, Error> open_window(WindowId handle, WindowParams params) override;
    OneshotReceiver<std::expected<std::vector<std::string>, Error>> screen_capture_sources() override;

    WindowAppearance window_appearance() override { return WindowAppearance::light; }
    WindowButtonLayout button_layout() override { return {}; }
    float text_scaling_factor() override { return 1.0f; }
    void on_text_scaling_factor_changed(std::move_only_function<void(float)>) override {}

    void open_url(std::string_view url) override { opened_urls_.emplace_back(url); }
    void on_open_urls(std::move_only_function<void(std::vector<std::string>)>) override {}
    Task<std::expected<void, Error>> register_url_scheme(std::string_view) override;
    OneshotReceiver<PathsResult> prompt_for_paths(PathPromptOptions options) override;
    OneshotReceiver<NewPathResult> prompt_for_new_path(std::filesystem::path, std::optional<std::string>) override;
    void reveal_path(const std::filesystem::path& path) override { opened_urls_.push_back("reveal:" + path.string()); }
    void open_with_system(const std::filesystem::path& path) override { opened_urls_.push_back("open:" + path.string()); }

    void set_menus(std::vector<Menu> menus) override { menus_ = std::move(menus); }
    std::vector<Menu> menus() override { return menus_; }

    void on_system_will_sleep(std::move_only_function<void()>) override {}
    void on_system_did_wake(std::move_only_function<void()>) override {}
    Task<std::expected<std::unique_ptr<IdleSleepGuard>, Error>> prevent_idle_sleep(std::string reason) override;
    PowerMode power_mode() override { return PowerMode::undetermined; }
    void on_power_mode_changed(std::move_only_function<void()>) override {}
    void set_dormant_callback(int, std::move_only_function<void()>) override {}

    void set_stored_text(std::string_view text) override { stored_text_ = std::string(text); }
    void show_notification(NotificationRequest request) override { notifications_.push_back(std::move(request)); }
    void on_notification_action(std::move_only_function<void(NotificationActivation)>) override {}

    void set_cursor_style(CursorStyle style) override { cursor_style_ = style; }
    void hide_cursor_until_mouse_moves() override { cursor_hidden_ = true; }
    bool is_cursor_visible() override { return !cursor_hidden_; }

    std::optional<ClipboardItem> read_from_clipboard() override { return clipboard_; }
    void write_to_clipboard(ClipboardItem item) override { clipboard_ = std::move(item); }
    std::optional<ClipboardItem> read_from_primary() override { return primary_; }
    void write_to_primary(ClipboardItem item) override { primary_ = std::move(item); }

    Task<std::expected<void, Error>> write_credentials(std::string url, std::string username,
                                                       std::vector<uint8_t> password) override;
    Task<std::expected<std::optional<Credentials>, Error>> read_credentials(std::string url) override;
    Task<std::expected<void, Error>> delete_credentials(std::string url) override;

    std::unique_ptr<PlatformKeyboardLayout> keyboard_layout() override;
    std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() override;
    void on_keyboard_layout_changed(std::move_only_function<void()>) override {}

private:
    friend class TestPlatformWindow;
    std::shared_ptr<TestDispatcher> dispatcher_;
    std::shared_ptr<TextSystem> text_system_;
    std::shared_ptr<PlatformDisplay> display_;
    std::vector<TestPlatformWindow*> windows_;
    DisplayModeRequest display_mode_ = DisplayModeHeadless{};
    std::vector<std::move_only_function<void()>> on_quit_;
    std::move_only_function<void()> displays_changed_;
    std::vector<std::string> opened_urls_;
    std::vector<NotificationRequest> notifications_;
    std::vector<Menu> menus_;
    std::optional<ClipboardItem> clipboard_;
    std::optional<ClipboardItem> primary_;
    std::map<std::string, Credentials> credentials_;
    std::string stored_text_;
    CursorStyle cursor_style_ = CursorStyle::arrow;
    bool cursor_hidden_ = false;
    bool quit_requested_ = false;
};

class TestPlatformWindow : public PlatformWindow {
public:
    TestPlatformWindow(TestPlatform& platform, WindowId id, WindowParams params);
    ~TestPlatformWindow() override;

    WindowId id() const { return id_; }
    // Delivers an input event as the platform would; answers the framework's reply.
    DispatchEventResult simulate_input(InputEvent event);
    // Asks the framework for a frame, as a display refresh does.
    void simulate_frame_request();
    void simulate_resize(Size size);
    void simulate_active(bool active);
    // The window system changed the window's appearance, its maximized or its shown
    // state, and says so.
    void simulate_appearance(WindowAppearance appearance);
    void simulate_maximized(bool maximized);
    void simulate_shown(bool shown);
    // Closes the window the way a click on the title bar's close button does.
    bool simulate_close_request();
    TextInputHandler* input_handler() const { return input_handler_.get(); }
    // The last frame presented (B G R A, premultiplied), empty before the first draw.
    const std::vector<uint8_t>& last_frame() const { return frame_; }
    int frame_width() const { return frame_width_; }
    int frame_height() const { return frame_height_; }
    int frames_drawn() const { return frames_drawn_; }
    // Off: frames are counted but not copied, as when a presenter reads the window's own
    // pixels in shared memory; benchmarks use it to time the framework's side alone.
    void keep_frames(bool keep) { keep_frames_ = keep; }

    Bounds bounds() const override { return bounds_; }
    bool is_maximized() const override { return maximized_; }
    bool is_shown() const override { return shown_; }
    WindowBounds window_bounds() const override { return {WindowBounds::State::windowed, bounds_}; }
    Size content_size() const override { return bounds_.size; }
    void resize(Size size) override { bounds_.size = size; }
    float scale_factor() const override { return 1.0f; }
    WindowAppearance appearance() const override { return appearance_; }
    std::shared_ptr<PlatformDisplay> display() const override;
    Point mouse_position() const override { return mouse_; }
    Modifiers modifiers() const override { return modifiers_; }
    bool capslock() const override { return false; }
    void set_input_handler(std::unique_ptr<TextInputHandler> handler) override { input_handler_ = std::move(handler); }
    std::unique_ptr<TextInputHandler> take_input_handler() override { return std::move(input_handler_); }
    void update_ime_position(Bounds b) override { ime_position_ = b; }
    void activate() override;
    void request_attention() override {}
    bool is_active() const override { return active_; }
    bool is_occluded() const override { return false; }
    bool is_hovered() const override { return hovered_; }
    WindowBackgroundAppearance background_appearance() const override { return background_; }
    void set_title(std::string_view title) override { title_ = std::string(title); }
    std::string title() const override { return title_; }
    void set_app_id(std::string_view app_id) override { app_id_ = std::string(app_id); }
    void set_background_appearance(WindowBackgroundAppearance a) override { background_ = a; }
    void minimize() override { ++minimizes_; }
    void zoom() override { ++zooms_; }
    void toggle_fullscreen() override { fullscreen_ = !fullscreen_; }
    bool is_fullscreen() const override { return fullscreen_; }
    WindowBounds inner_window_bounds() const override { return window_bounds(); }
    void request_decorations(DecorationsRequest) override {}
    WindowDecorations window_decorations() const override { return decorations_; }
    WindowControls window_controls() const override { return controls_; }
    void set_client_inset(float) override {}
    void show_window_menu(Point) override {}
    void start_window_move() override { ++window_moves_; }
    void start_window_resize(ResizeEdge) override {}
    bool start_drag_out(std::vector<std::filesystem::path> paths) override;
    std::expected<void, Error> show() override { return {}; }
    void play_bell() override {}
    void draw(const FrameBuffer& frame) override;

    void on_request_frame(std::move_only_function<void(FrameRequestOptions)> cb) override { request_frame_ = std::move(cb); }
    void on_input(std::move_only_function<DispatchEventResult(InputEvent)> cb) override { input_ = std::move(cb); }
    void on_active_status_change(std::move_only_function<void(bool)> cb) override { active_change_ = std::move(cb); }
    void on_occlusion_change(std::move_only_function<void(bool)>) override {}
    void on_hover_change(std::move_only_function<void(bool)> cb) override { hover_change_ = std::move(cb); }
    void on_resize(std::move_only_function<void(Size, float)> cb) override { resize_ = std::move(cb); }
    void on_window_state_change(std::move_only_function<void()> cb) override { state_change_ = std::move(cb); }
    void on_should_close(std::move_only_function<bool()> cb) override { should_close_ = std::move(cb); }
    void on_close(std::move_only_function<void()> cb) override { close_ = std::move(cb); }
    void on_appearance_change(std::move_only_function<void()> cb) override { appearance_change_ = std::move(cb); }
    void on_button_layout_change(std::move_only_function<void()>) override {}
    void create_accessibility_adapter(AccessibilityHandlers handlers) override { accessibility_handlers_ = std::move(handlers); }
    void update_accessibility_tree(AccessibilityTreeUpdate update) override {
        accessibility_ = std::move(update);
        ++accessibility_updates_;
    }
    bool wants_text_extents() const override { return true; }

    // The last accessibility tree the framework sent, and how many it sent.
    const AccessibilityTreeUpdate& accessibility_tree() const { return accessibility_; }
    int accessibility_updates() const { return accessibility_updates_; }
    // The node of the element with this id text in the last tree, if any.
    const AccessibilityNode* accessibility_node(std::string_view element_id) const;
    // Calls the framework's handlers as an assistive program would, then runs until parked.
    void simulate_accessibility_activation();
    void simulate_accessibility_action(uint64_t node, std::string action);
    const std::vector<std::filesystem::path>& dragged_out() const { return dragged_out_; }
    // Like a system without drag sessions for programs: start_drag_out answers false.
    void refuse_drag_out() { refuse_drag_out_ = true; }
    int window_moves() const { return window_moves_; }
    int minimizes() const { return minimizes_; }
    int zooms() const { return zooms_; }
    // What the window reports of its frame: server-side with every control by default.
    void set_decorations(WindowDecorations decorations, WindowControls controls) {
        decorations_ = decorations;
        controls_ = controls;
    }
    std::optional<Bounds> ime_position() const { return ime_position_; }

private:
    TestPlatform& platform_;
    WindowDecorations decorations_;
    WindowControls controls_;
    int minimizes_ = 0;
    int zooms_ = 0;
    WindowId id_;
    Bounds bounds_;
    std::string title_;
    std::string app_id_;
    Point mouse_;
    Modifiers modifiers_;
    bool active_ = true;
    bool maximized_ = false;
    bool shown_ = true;
    WindowAppearance appearance_ = WindowAppearance::light;
    bool hovered_ = false;
    bool fullscreen_ = false;
    bool closed_ = false;
    WindowBackgroundAppearance background_ = WindowBackgroundAppearance::opaque;
    std::unique_ptr<TextInputHandler> input_handler_;
    std::optional<Bounds> ime_position_;
    std::vector<uint8_t> frame_;
    int frame_width_ = 0;
    int frame_height_ = 0;
    int frames_drawn_ = 0;
    bool keep_frames_ = true;
    int window_moves_ = 0;
    std::vector<std::filesystem::path> dragged_out_;
    bool refuse_drag_out_ = false;
    AccessibilityTreeUpdate accessibility_;
    int accessibility_updates_ = 0;
    AccessibilityHandlers accessibility_handlers_;
    std::move_only_function<void(FrameRequestOptions)> request_frame_;
    std::move_only_function<DispatchEventResult(InputEvent)> input_;
    std::move_only_function<void(bool)> active_change_;
    std::move_only_function<void()> state_change_;
    std::move_only_function<void()> appearance_change_;
    std::move_only_function<void(bool)> hover_change_;
    std::move_only_function<void(Size, float)> resize_;
    std::move_only_function<bool()> should_close_;
    std::move_only_function<void()> close_;
};

}  // namespace kelv
