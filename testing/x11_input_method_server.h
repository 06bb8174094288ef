// An X input-method server for tests: it runs on its own connection and
// thread, registers under a name that XMODIFIERS can point at ("@im=NAME"),
// and answers each forwarded key press with the next step of a script.
#pragma once

#include <poll.h>
#include <xcb-imdkit/imdkit.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>

namespace vorna::testing {

// What the server does with the next key press it is forwarded.
struct ServerStep {
    enum class Kind { hand_back, preedit, commit } kind;
    std::string compound_text; // for pre-edit and commit
};

// Hangul in compound text: KS C 5601 designated to G0.
inline const std::string hieut = "\x1b$(C\x24\x3e";  // ㅎ
inline const std::string ha = "\x1b$(C\x47\x4f";     // 하
inline const std::string han = "\x1b$(C\x47\x51";    // 한
inline const std::string hangul = "\x1b$(C\x47\x51\x31\x5b"; // 한글

class ScriptedInputMethodServer {
public:
    ScriptedInputMethodServer(std::string display, std::string name, std::deque<ServerStep> script)
        : display_(std::move(display)), name_(std::move(name)), script_(std::move(script)) {
        thread_ = std::thread([this] { run(); });
        for (int i = 0; i < 500 && !ready_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ScriptedInputMethodServer() {
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }
    // Ends the method the way a crashing server does: its window goes away.
    void vanish() { vanish_ = true; }

    std::atomic<int> contexts{0};
    std::atomic<int> resets{0};
    std::atomic<int> presses{0};
    std::atomic<int> spot_x{-1};
    std::atomic<int> spot_y{-1};

private:
    void run() {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(c) != 0) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        std::uint32_t style_list[] = {XCB_IM_PreeditCallbacks | XCB_IM_StatusNothing};
        xcb_im_styles_t styles{1, style_list};
        char compound[] = "COMPOUND_TEXT";
        xcb_im_encoding_t encoding_list[] = {compound};
        xcb_im_encodings_t encodings{1, encoding_list};
        xcb_im_trigger_keys_t no_keys{0, nullptr};
        xcb_im_t* im = xcb_im_create(c, 0, window, name_.c_str(), XCB_IM_ALL_LOCALES, &styles, &no_keys, &no_keys,
                                     &encodings, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE, on_request,
                                     this);
        if (im == nullptr || !xcb_im_open_im(im)) return;
        xcb_flush(c);
        ready_ = true;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        bool open = true;
        while (!stop_) {
            if (vanish_.exchange(false)) {
                xcb_im_close_im(im);
                open = false;
                xcb_destroy_window(c, window);
                xcb_flush(c);
            }
            ::poll(&fd, 1, 10);
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                xcb_im_filter_event(im, event);
                std::free(event);
            }
            xcb_flush(c);
        }
        // Closing takes the server off the root window's list, so the next
        // server of the same name is the one clients find.
        if (open) xcb_im_close_im(im);
        xcb_flush(c);
        xcb_im_destroy(im);
        xcb_disconnect(c);
    }

    static void on_request(xcb_im_t* im, xcb_im_client_t*, xcb_im_input_context_t* ic,
                           const xcb_im_packet_header_fr_t* header, void*, void* arg, void* user_data) {
        auto& self = *static_cast<ScriptedInputMethodServer*>(user_data);
        switch (header->major_opcode) {
        case XCB_XIM_CREATE_IC: ++self.contexts; [[fallthrough]];
        case XCB_XIM_SET_IC_VALUES:
            if ((xcb_im_input_context_get_preedit_attr_mask(ic) & XCB_XIM_XNSpotLocation_MASK) != 0) {
                const auto* attributes = xcb_im_input_context_get_preedit_attr(ic);
                self.spot_x = attributes->spot_location.x;
                self.spot_y = attributes->spot_location.y;
            }
            break;
        case XCB_XIM_RESET_IC: ++self.resets; break;
        case XCB_XIM_FORWARD_EVENT: self.on_key(im, ic, static_cast<xcb_key_press_event_t*>(arg)); break;
        default: break;
        }
    }

    void on_key(xcb_im_t* im, xcb_im_input_context_t* ic, xcb_key_press_event_t* key) {
        // Only the server thread reads the script once it runs.
        if ((key->response_type & 0x7f) != XCB_KEY_PRESS || script_.empty()) {
            xcb_im_forward_event(im, ic, key);
            return;
        }
        ++presses;
        const ServerStep step = script_.front();
        script_.pop_front();
        switch (step.kind) {
        case ServerStep::Kind::hand_back: xcb_im_forward_event(im, ic, key); break;
        case ServerStep::Kind::preedit: draw(im, ic, step.compound_text); break;
        case ServerStep::Kind::commit:
            draw(im, ic, "");
            xcb_im_commit_string(im, ic, XCB_XIM_LOOKUP_CHARS, step.compound_text.data(),
                                 static_cast<std::uint32_t>(step.compound_text.size()), 0);
            break;
        }
    }

    void draw(xcb_im_t* im, xcb_im_input_context_t* ic, std::string text) {
        if (!preediting_ && !text.empty()) {
            xcb_im_preedit_start_callback(im, ic);
            preediting_ = true;
        }
        std::uint32_t feedback[] = {2}; // underlined
        xcb_im_preedit_draw_fr_t frame{};
        frame.caret = text.empty() ? 0 : 1;
        frame.chg_first = 0;
        frame.chg_length = drawn_length_;
        frame.status = text.empty() ? 1u : 0u;
        frame.length_of_preedit_string = static_cast<std::uint16_t>(text.size());
        frame.preedit_string = reinterpret_cast<std::uint8_t*>(text.data());
        frame.feedback_array.size = text.empty() ? 0 : 1;
        frame.feedback_array.items = feedback;
        xcb_im_preedit_draw_callback(im, ic, &frame);
        drawn_length_ = text.empty() ? 0 : 1;
    }

    std::string display_;
    std::string name_;
    std::deque<ServerStep> script_;
    std::thread thread_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> vanish_{false};
    bool preediting_ = false;
    std::uint32_t drawn_length_ = 0;
};

} // namespace vorna::testing
