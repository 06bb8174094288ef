#include "test_support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include "test_support/patience.h"

extern char** environ;

namespace vorna::testing {
namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    explicit Connection(const std::string& display) : c(xcb_connect(display.c_str(), nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return xcb_connection_has_error(c) == 0; }
    xcb_atom_t atom(const char* name) const {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
};

// libxcb writes to the server without MSG_NOSIGNAL, so a client in the test
// program that draws or flushes after its private server went away (killed by
// the test, or dead of its own accord) would end the whole test program by
// SIGPIPE. While a private server is running the process ignores SIGPIPE, as
// the program does from its start: the write fails with EPIPE and the client
// sees a broken connection. The disposition of before comes back when the
// last server is stopped.
std::mutex running_servers_lock;
int running_servers = 0;
struct sigaction sigpipe_before_servers {};

void count_started_server() {
    std::lock_guard guard(running_servers_lock);
    if (running_servers++ == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &sigpipe_before_servers);
    }
}

void count_stopped_server() {
    std::lock_guard guard(running_servers_lock);
    if (--running_servers == 0) ::sigaction(SIGPIPE, &sigpipe_before_servers, nullptr);
}

} // namespace

std::expected<Xvfb, std::string> Xvfb::start(const Options& options) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    }
    // The server writes its display number to descriptor 3 of its own.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // Its start-up chatter would only clutter the test output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0",
                                          std::to_string(options.width) + "x" + std::to_string(options.height) + "x24",
                                          "-nolisten", "tcp", "-noreset"};
    arguments.insert(arguments.end(), options.extra_arguments.begin(), options.extra_arguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return std::unexpected(std::string("cannot start Xvfb: ") + std::strerror(spawned));
    }
    Xvfb server;
    server.pid_ = pid;
    count_started_server();
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + event_patience;
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            ::close(fds[0]);
            return std::unexpected(std::string("Xvfb did not name its display in time"));
        }
        char buffer[32];
        const auto n = ::read(fds[0], buffer, sizeof(buffer));
        if (n <= 0) {
            ::close(fds[0]);
            return std::unexpected(std::string("Xvfb ended before naming its display"));
        }
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    server.display_ = ":" + number.substr(0, number.find('\n'));
    return server;
}

Xvfb::Xvfb(Xvfb&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), display_(std::move(other.display_)) {}

Xvfb& Xvfb::operator=(Xvfb&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        display_ = std::move(other.display_);
    }
    return *this;
}

Xvfb::~Xvfb() { stop(); }

void Xvfb::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    count_stopped_server();
}

std::uint32_t GrabbedImage::rgb(int x, int y) const {
    const std::uint8_t* p = &bgrx[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

std::expected<GrabbedImage, std::string> grab_window(const std::string& display, std::uint32_t window) {
    Connection connection(display);
    if (!connection.ok()) {
        return std::unexpected("cannot connect to " + display);
    }
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection.c, xcb_get_geometry(connection.c, window), &error), &std::free);
    if (!geometry) {
        std::free(error);
        return std::unexpected(std::string("GetGeometry failed"));
    }
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection.c,
                            xcb_get_image(connection.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                          geometry->height, 0xffffffff),
                            &error),
        &std::free);
    if (!image) {
        std::free(error);
        return std::unexpected(std::string("GetImage failed"));
    }
    GrabbedImage grabbed{geometry->width, geometry->height, {}};
    const auto* data = xcb_get_image_data(image.get());
    grabbed.bgrx.assign(data, data + xcb_get_image_data_length(image.get()));
    if (grabbed.bgrx.size() < static_cast<std::size_t>(grabbed.width) * static_cast<std::size_t>(grabbed.height) * 4) {
        return std::unexpected(std::string("GetImage returned fewer pixels than the window has"));
    }
    return grabbed;
}

std::expected<void, std::string> write_png(const std::filesystem::path& path, const GrabbedImage& image) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wbe"), &std::fclose);
    if (!file) {
        return std::unexpected("cannot create " + path.string());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::unexpected("cannot write " + path.string());
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const auto rgb = image.rgb(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(rgb >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(rgb >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(rgb);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return {};
}

std::expected<void, std::string> send_delete_window(const std::string& display, std::uint32_t window) {
    Connection connection(display);
    if (!connection.ok()) {
        return std::unexpected("cannot connect to " + display);
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = connection.atom("WM_PROTOCOLS");
    message.data.data32[0] = connection.atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    auto cookie = xcb_send_event_checked(connection.c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                         reinterpret_cast<const char*>(&message));
    if (xcb_generic_error_t* error = xcb_request_check(connection.c, cookie)) {
        const int code = error->error_code;
        std::free(error);
        return std::unexpected("SendEvent failed with X11 error " + std::to_string(code));
    }
    return {};
}

std::expected<std::uint32_t, std::string> root_window(const std::string& display) {
    Connection connection(display);
    if (!connection.ok()) {
        return std::unexpected("cannot connect to " + display);
    }
    return xcb_setup_roots_iterator(xcb_get_setup(connection.c)).data->root;
}

std::expected<std::vector<std::uint32_t>, std::string> mapped_top_level_windows(const std::string& display) {
    Connection connection(display);
    if (!connection.ok()) {
        return std::unexpected("cannot connect to " + display);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.c)).data;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection.c, xcb_query_tree(connection.c, screen->root), nullptr), &std::free);
    if (!tree) {
        return std::unexpected(std::string("QueryTree failed"));
    }
    std::vector<std::uint32_t> mapped;
    const auto* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(connection.c, xcb_get_window_attributes(connection.c, children[i]), nullptr),
            &std::free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            mapped.push_back(children[i]);
        }
    }
    return mapped;
}

} // namespace vorna::testing
