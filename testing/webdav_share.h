// A WebDAV share on loopback mounted the way the desktop mounts it: nginx
// with its WebDAV module serves a folder at "/dav", and a private session bus
// runs the desktop's virtual file-system daemon, whose FUSE bridge shows the
// mounted share as a folder below $XDG_RUNTIME_DIR/gvfs. The environment
// points at the private bus and runtime folder while the fixture lives, so
// the programs a test starts (gio, the explorer) see the same daemons.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "test_support/child_process.h"
#include "test_support/dbus_session.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"

namespace vorna::testing {

class WebdavShare {
public:
    // `folder` holds the server's files, the bus, the runtime folder and the logs.
    explicit WebdavShare(const std::filesystem::path& folder) : folder_(folder) {
        namespace fs = std::filesystem;
        fs::create_directories(served() / "dav");
        fs::permissions(served() / "dav", fs::perms::all); // nginx may run as another user
        fs::create_directories(folder_ / "run");
        fs::permissions(folder_ / "run", fs::perms::owner_all);
        fs::create_directories(folder_ / "nginx");
        port_ = free_port();
        write_server_configuration();
        nginx_.emplace(RunningChild::start({"/usr/sbin/nginx", "-p", (folder_ / "nginx").string(), "-c", config_path(), "-e",
                                            (folder_ / "nginx" / "error.log").string()},
                                           {}, (folder_ / "nginx.txt").string()));
        fs::create_directories(folder_ / "bus");
        auto bus = DbusDaemon::start(folder_ / "bus");
        if (!bus) {
            failure_ = "no private bus: " + bus.error();
            return;
        }
        bus_.emplace(std::move(*bus));
        env_.set("DBUS_SESSION_BUS_ADDRESS", bus_->address());
        env_.set("XDG_RUNTIME_DIR", (folder_ / "run").string());
        env_.set("GIO_USE_VOLUME_MONITOR", "unix");
        env_.set("GVFS_REMOTE_VOLUME_MONITOR_IGNORE", "1");
        env_.set("GVFS_DISABLE_FUSE", std::nullopt);
        daemon_.emplace(RunningChild::start({"/usr/libexec/gvfsd"}, {}, (folder_ / "gvfsd.txt").string()));
        const std::string bridge = " " + (folder_ / "run" / "gvfs").string() + " fuse.gvfsd-fuse ";
        if (!eventually([&] { return read("/proc/self/mounts").find(bridge) != std::string::npos; })) {
            failure_ = "the FUSE bridge never mounted: " + read(folder_ / "gvfsd.txt");
            return;
        }
        bridge_mounted_ = true;
        // The server answers once its log says it listens; the mount retries until then.
        if (!eventually([&] {
                const auto mounted = run_child({"gio", "mount", address()});
                last_mount_output_ = mounted.out + mounted.err;
                return mounted.exit_code == 0 && std::filesystem::is_directory(share());
            })) {
            failure_ = "gio mount failed: " + last_mount_output_ + read(folder_ / "nginx" / "error.log");
        }
    }

    WebdavShare(const WebdavShare&) = delete;
    WebdavShare& operator=(const WebdavShare&) = delete;

    ~WebdavShare() {
        if (bridge_mounted_) (void)run_child({"gio", "mount", "-u", address()});
        daemon_.reset();
        if (bridge_mounted_) (void)run_child({"fusermount3", "-u", "-z", (folder_ / "run" / "gvfs").string()});
        if (bus_) bus_->stop();
        nginx_.reset();
    }

    // Empty when the share is mounted; else what went wrong.
    const std::string& failure() const { return failure_; }
    int port() const { return port_; }
    std::string address() const { return "dav://127.0.0.1:" + std::to_string(port_) + "/dav"; }
    // The folder the server serves as "/dav".
    std::filesystem::path served_share() const { return served() / "dav"; }
    // The mounted share as the FUSE bridge shows it.
    std::filesystem::path share() const {
        return folder_ / "run" / "gvfs" / ("dav:host=127.0.0.1,port=" + std::to_string(port_) + ",ssl=false,prefix=%2Fdav");
    }
    std::filesystem::path runtime_folder() const { return folder_ / "run"; }

private:
    std::filesystem::path served() const { return folder_ / "www"; }
    std::string config_path() const { return (folder_ / "nginx" / "nginx.conf").string(); }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A loopback port nothing listens on now.
    static int free_port() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    void write_server_configuration() const {
        const std::string logs = (folder_ / "nginx").string();
        std::ofstream out(config_path());
        out << "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n"
            << "daemon off;\nmaster_process off;\npid " << logs << "/nginx.pid;\n"
            << "error_log " << logs << "/error.log;\nevents {}\nhttp {\n"
            << "  access_log " << logs << "/access.log;\n"
            << "  client_body_temp_path " << logs << "/body;\n  proxy_temp_path " << logs << "/proxy;\n"
            << "  fastcgi_temp_path " << logs << "/fastcgi;\n  uwsgi_temp_path " << logs << "/uwsgi;\n"
            << "  scgi_temp_path " << logs << "/scgi;\n"
            << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << served().string() << ";\n"
            << "    location /dav {\n"
            // The bridge deletes a folder without the final "/" that nginx
            // wants of a collection; without it no folder could be removed.
            << "      set $folder_delete \"\";\n"
            << "      if ($request_method = DELETE) { set $folder_delete \"D\"; }\n"
            << "      if (-d $request_filename) { set $folder_delete \"${folder_delete}d\"; }\n"
            << "      if ($folder_delete = \"Dd\") { rewrite ^(.*[^/])$ $1/ break; }\n"
            << "      dav_methods PUT DELETE MKCOL COPY MOVE;\n"
            << "      dav_ext_methods PROPFIND OPTIONS;\n      create_full_put_path on;\n"
            << "      dav_access user:rw group:rw all:r;\n    }\n  }\n}\n";
    }

    std::filesystem::path folder_;
    int port_ = 0;
    ScopedEnv env_;
    std::optional<RunningChild> nginx_;
    std::optional<DbusDaemon> bus_;
    std::optional<RunningChild> daemon_;
    bool bridge_mounted_ = false;
    std::string last_mount_output_;
    std::string failure_;
};

} // namespace vorna::testing
