// Shares on loopback mounted the way the desktop mounts them: nginx with its
// WebDAV module serves a folder at "/dav", Samba serves another as "share",
// and a private session bus runs the desktop's virtual file-system daemon,
// whose FUSE bridge shows each mounted share as a folder below
// $XDG_RUNTIME_DIR/gvfs. The environment points at the private bus and
// runtime folder while the fixture lives, so the programs a test starts
// (gio, the explorer) see the same daemons.
//
// Without a user the shares take guests and are mounted before the
// constructor returns. With a user and password both servers ask for them
// (Samba has no guest access, nginx asks for basic authentication) and
// nothing is mounted: the test signs in as a person would.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <string>
#include <utility>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/dbus_session.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"

namespace vorna::testing {

// One share: the address gio mounts, the folder its server serves, the
// folder the bridge shows it as once mounted, and the address a person
// types in Connect to Server.
struct LoopbackShare {
    std::string address;
    std::filesystem::path served;
    std::filesystem::path mounted;
    std::string typed;
};

class LoopbackShares {
public:
    // An empty user: guests use the shares.
    struct Options {
        std::string user;
        std::string password;
    };

    // `folder` holds the server's files, the bus, the runtime folder and the logs.
    explicit LoopbackShares(const std::filesystem::path& folder, Options options = {})
        : folder_(folder), options_(std::move(options)) {
        namespace fs = std::filesystem;
        fs::create_directories(served() / "dav");
        fs::permissions(served() / "dav", fs::perms::all); // nginx may run as another user
        fs::create_directories(folder_ / "smb" / "share");
        fs::permissions(folder_ / "smb" / "share", fs::perms::all);
        fs::create_directories(folder_ / "run");
        fs::permissions(folder_ / "run", fs::perms::owner_all);
        fs::create_directories(folder_ / "nginx");
        port_ = free_port();
        smb_port_ = free_port();
        write_server_configuration();
        write_samba_configuration();
        if (signs_in()) {
            if (auto written = write_passwords(); !written.empty()) {
                failure_ = written;
                return;
            }
        }
        samba_.emplace(RunningChild::start({"/usr/sbin/smbd", "--foreground", "--no-process-group", "-s",
                                            (folder_ / "smb" / "smb.conf").string(), "--debug-stdout"},
                                           {}, (folder_ / "smbd.txt").string()));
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
        start_daemon();
        const std::string bridge = " " + (folder_ / "run" / "gvfs").string() + " fuse.gvfsd-fuse ";
        if (!eventually([&] { return read("/proc/self/mounts").find(bridge) != std::string::npos; })) {
            failure_ = "the FUSE bridge never mounted: " + read(folder_ / "gvfsd.txt");
            return;
        }
        bridge_mounted_ = true;
        // Mounted only once the servers listen: a path looked up on the
        // bridge before its share is there stays unknown to the kernel for a while.
        for (const int port : {port_, smb_port_}) {
            if (!eventually([&] { return listening(port); })) {
                failure_ = "a server never listened: " + read(folder_ / "nginx" / "error.log") + read(folder_ / "smbd.txt");
                return;
            }
        }
        if (signs_in()) return;
        for (const LoopbackShare& share : {dav(), smb()}) {
            const auto mounted = run_child({"gio", "mount", "-a", share.address}, {.input = ""});
            const std::string name = share.mounted.filename().string();
            if (mounted.exit_code != 0 || !eventually([&] { return in_bridge(name); })) {
                failure_ = "gio mount " + share.address + " failed: " + mounted.out + mounted.err;
                return;
            }
        }
    }

    LoopbackShares(const LoopbackShares&) = delete;
    LoopbackShares& operator=(const LoopbackShares&) = delete;

    ~LoopbackShares() {
        if (bridge_mounted_) {
            (void)run_child({"gio", "mount", "-u", dav().address});
            (void)run_child({"gio", "mount", "-u", smb().address});
        }
        daemon_.reset();
        if (bridge_mounted_) (void)run_child({"fusermount3", "-u", "-z", (folder_ / "run" / "gvfs").string()});
        if (bus_) bus_->stop();
        samba_.reset();
        nginx_.reset();
    }

    // Stops both servers where they are (with the processes they started),
    // or lets them go on: shares whose servers stop answering and come back.
    void set_answering(bool answering) const {
        for (const std::optional<RunningChild>* server : {&nginx_, &samba_}) {
            if (!*server || (*server)->pid() <= 0) continue;
            std::vector<pid_t> family{(*server)->pid()};
            for (std::size_t i = 0; i < family.size(); ++i)
                for (const pid_t child : children_of(family[i])) family.push_back(child);
            for (const pid_t pid : family) ::kill(pid, answering ? SIGCONT : SIGSTOP);
        }
    }

    // The WebDAV server's log of requests, one line each ("MOVE /dav/... HTTP/1.1").
    std::filesystem::path dav_requests() const { return folder_ / "nginx" / "access.log"; }

    // Starts the desktop's file-system daemon and its FUSE bridge anew, the
    // servers left running: every share is unmounted, the bridge's process
    // ended (it is killed when it does not end by itself), and the new
    // bridge shows no share until gio mounts it again. A program killed in
    // the middle of a request on the bridge can leave the bridge answering
    // nothing more; a new session of the desktop starts a new one. Empty
    // when the new bridge is mounted, else what went wrong.
    std::string restart_bridge() {
        (void)run_child({"gio", "mount", "-u", dav().address});
        (void)run_child({"gio", "mount", "-u", smb().address});
        // The daemon's backends (one a share) would mount their shares again
        // with the new daemon: they end with it.
        const pid_t daemon = daemon_ ? daemon_->pid() : -1;
        const auto processes = [&](const auto& wanted) {
            std::vector<pid_t> found;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
                const std::string name = entry.path().filename().string();
                if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
                if (wanted(entry.path())) found.push_back(static_cast<pid_t>(std::stol(name)));
            }
            return found;
        };
        const std::vector<pid_t> started = children_of(daemon);
        daemon_.reset();
        for (const pid_t pid : started) ::kill(pid, SIGKILL);
        (void)run_child({"fusermount3", "-u", "-z", bridge().string()});
        const auto bridges = [&] {
            return processes([&](const std::filesystem::path& process) {
                const std::string command = read(process / "cmdline");
                return command.starts_with("/usr/libexec/gvfsd-fuse") && command.find(bridge().string()) != std::string::npos;
            });
        };
        if (!eventually([&] { return bridges().empty(); })) {
            for (const pid_t pid : bridges()) ::kill(pid, SIGKILL);
            if (!eventually([&] { return bridges().empty(); })) return "the old bridge never ended";
        }
        bridge_mounted_ = false;
        start_daemon();
        const std::string mounted = " " + bridge().string() + " fuse.gvfsd-fuse ";
        if (!eventually([&] { return read("/proc/self/mounts").find(mounted) != std::string::npos; }))
            return "the FUSE bridge never mounted again: " + read(folder_ / "gvfsd.txt");
        bridge_mounted_ = true;
        return {};
    }

    // What the servers and the desktop's daemons are doing, for a failure's
    // message: each server's process and its state ("T" stopped), the
    // daemon's backends (one per mounted share), what the bridge shows, and
    // the last lines of the daemon's and the WebDAV server's logs.
    std::string report() const {
        std::string text;
        const auto process = [&](const char* what, pid_t pid) {
            const std::optional<ProcessStat> stat = process_stat(pid);
            text += std::string(what) + " " + std::to_string(pid) + ": " +
                    (stat ? stat->name + " state " + stat->state : std::string("gone")) + "\n";
        };
        for (const auto& [what, server] : {std::pair{"WebDAV server", &nginx_}, std::pair{"Samba", &samba_}})
            process(what, *server ? (*server)->pid() : -1);
        const pid_t daemon = daemon_ ? daemon_->pid() : -1;
        process("daemon", daemon);
        for (const pid_t backend : daemon > 0 ? children_of(daemon) : std::vector<pid_t>{}) process("backend", backend);
        text += "the bridge shows:";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(bridge(), error))
            text += " " + entry.path().filename().string();
        text += "\n";
        const auto tail = [&](const char* what, const std::filesystem::path& log) {
            const std::string all = read(log);
            std::size_t from = all.size();
            for (int lines = 0; lines < 12 && from > 0; ++lines) from = all.rfind('\n', from - 1);
            text += std::string("--- ") + what + ":\n" + all.substr(from == std::string::npos ? 0 : from) + "\n";
        };
        tail("the daemon's log", folder_ / "gvfsd.txt");
        tail("the WebDAV server's errors", folder_ / "nginx" / "error.log");
        tail("the WebDAV server's requests", dav_requests());
        return text;
    }

    // The backends the desktop's daemon started, one for each mounted share;
    // each ends with its share's mount.
    std::vector<pid_t> backends() const { return daemon_ ? children_of(daemon_->pid()) : std::vector<pid_t>{}; }
    // Whether the process is there and not ended (an ended child its parent
    // has not reaped yet is a zombie, "Z").
    static bool running(pid_t pid) {
        const std::optional<ProcessStat> stat = process_stat(pid);
        return stat && stat->state != 'Z';
    }

    // Whether the bridge still shows the share (gio still has it mounted).
    bool mounted(const LoopbackShare& share) const { return in_bridge(share.mounted.filename().string()); }
    // The WebDAV server ends at once, as a server that dies does.
    void stop_dav_server() { nginx_.reset(); }
    // Where the WebDAV server keeps the body of a request while it receives
    // it: a file appears here once an upload is under way.
    std::filesystem::path dav_uploads() const { return folder_ / "nginx" / "body"; }
    // Empty when the servers run (and, for guests, both shares are
    // mounted); else what went wrong.
    const std::string& failure() const { return failure_; }
    // The WebDAV server's port.
    int port() const { return port_; }
    // Whether the servers ask for the user and password.
    bool signs_in() const { return !options_.user.empty(); }
    const std::string& user() const { return options_.user; }
    const std::string& password() const { return options_.password; }
    LoopbackShare dav() const {
        const std::string port = std::to_string(port_);
        return {"dav://127.0.0.1:" + port + "/dav", served() / "dav",
                bridge() / ("dav:host=127.0.0.1,port=" + port + ",ssl=false,prefix=%2Fdav"),
                "http://127.0.0.1:" + port + "/dav"};
    }
    LoopbackShare smb() const {
        const std::string address = "smb://127.0.0.1:" + std::to_string(smb_port_) + "/share";
        return {address, folder_ / "smb" / "share",
                bridge() / ("smb-share:port=" + std::to_string(smb_port_) + ",server=127.0.0.1,share=share"),
                address};
    }
    // What gio mount reads on its standard input to sign in to either share.
    std::string gio_answers() const { return options_.user + "\nWORKGROUP\n" + options_.password + "\n"; }

private:
    std::filesystem::path served() const { return folder_ / "www"; }
    std::filesystem::path bridge() const { return folder_ / "run" / "gvfs"; }
    std::string config_path() const { return (folder_ / "nginx" / "nginx.conf").string(); }

    // The desktop's file-system daemon, its backends logging what they do
    // (each request and its answer) to its log for report().
    void start_daemon() {
        daemon_.emplace(RunningChild::start({"/usr/libexec/gvfsd"}, {.extra_environment = {"GVFS_DEBUG=1"}},
                                            (folder_ / "gvfsd.txt").string()));
    }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What /proc says of a process: its name, its state ("S", "T" stopped,
    // "Z" ended and not yet reaped) and its parent. None once it is gone.
    struct ProcessStat {
        std::string name;
        char state = 0;
        pid_t parent = 0;
    };
    static std::optional<ProcessStat> process_stat(pid_t pid) {
        if (pid <= 0) return std::nullopt;
        const std::string stat = read("/proc/" + std::to_string(pid) + "/stat");
        // The name is in parentheses and may hold spaces and parentheses itself.
        const std::size_t begin = stat.find('(');
        const std::size_t end = stat.rfind(')');
        if (begin == std::string::npos || end == std::string::npos || end < begin) return std::nullopt;
        ProcessStat found{.name = stat.substr(begin + 1, end - begin - 1)};
        std::istringstream fields(stat.substr(end + 1));
        if (!(fields >> found.state >> found.parent)) return std::nullopt;
        return found;
    }

    // The processes whose parent is `parent`.
    static std::vector<pid_t> children_of(pid_t parent) {
        std::vector<pid_t> children;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = static_cast<pid_t>(std::stoi(name));
            if (const auto stat = process_stat(pid); stat && stat->parent == parent) children.push_back(pid);
        }
        return children;
    }

    static bool listening(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return answered;
    }

    // Read from the bridge's listing, which the kernel does not keep.
    bool in_bridge(const std::string& name) const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(bridge(), error))
            if (entry.path().filename() == name) return true;
        return false;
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
            << "  client_max_body_size 0;\n" // uploads of any size
            << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << served().string() << ";\n"
            << "    location /dav {\n";
        if (signs_in())
            out << "      auth_basic \"dav\";\n      auth_basic_user_file " << logs << "/htpasswd;\n";
        out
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

    // Guests, or the fixture's user, write the share as the user running the
    // test (the fixture's user name is mapped onto that one); every state
    // file stays in the fixture's folder.
    void write_samba_configuration() const {
        const std::string state = (folder_ / "smb").string();
        const passwd* user = ::getpwuid(::getuid());
        const std::string account = user != nullptr ? user->pw_name : "nobody";
        std::ofstream out(folder_ / "smb" / "smb.conf");
        out << "[global]\n  smb ports = " << smb_port_ << "\n  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
            << "  state directory = " << state << "\n  cache directory = " << state << "\n"
            << "  lock directory = " << state << "\n  pid directory = " << state << "\n"
            << "  private dir = " << state << "\n  ncalrpc dir = " << state << "/ncalrpc\n"
            << "  log file = " << state << "/log.%m\n  disable spoolss = yes\n  load printers = no\n"
            << "  printcap name = /dev/null\n  disable netbios = yes\n  server role = standalone server\n"
            << "  passdb backend = tdbsam:" << state << "/passdb.tdb\n";
        if (signs_in()) {
            std::ofstream(folder_ / "smb" / "users.map") << account << " = " << options_.user << "\n";
            out << "  map to guest = Never\n  restrict anonymous = 2\n  username map = " << state << "/users.map\n"
                << "[share]\n  path = " << (folder_ / "smb" / "share").string()
                << "\n  read only = no\n  guest ok = no\n  valid users = " << account << "\n";
        } else {
            out << "  map to guest = Bad User\n  guest account = " << account << "\n"
                << "[share]\n  path = " << (folder_ / "smb" / "share").string()
                << "\n  read only = no\n  guest ok = yes\n  guest only = yes\n";
        }
    }

    // Samba's password database and nginx's password file; empty when both
    // were written, else what went wrong.
    std::string write_passwords() const {
        const passwd* user = ::getpwuid(::getuid());
        const std::string account = user != nullptr ? user->pw_name : "nobody";
        const std::string twice = options_.password + "\n" + options_.password + "\n";
        // pdbedit, unlike smbpasswd, adds a user without root.
        const auto samba = run_child(
            {"pdbedit", "-s", (folder_ / "smb" / "smb.conf").string(), "-a", "-t", "-u", account}, {.input = twice});
        if (samba.exit_code != 0) return "pdbedit failed: " + samba.out + samba.err;
        const auto hashed = run_child({"openssl", "passwd", "-apr1", "-stdin"}, {.input = options_.password + "\n"});
        if (hashed.exit_code != 0) return "openssl passwd failed: " + hashed.err;
        std::ofstream(folder_ / "nginx" / "htpasswd") << options_.user << ":" << hashed.out;
        return {};
    }

    std::filesystem::path folder_;
    Options options_;
    int port_ = 0;
    int smb_port_ = 0;
    ScopedEnv env_;
    std::optional<RunningChild> nginx_;
    std::optional<RunningChild> samba_;
    std::optional<DbusDaemon> bus_;
    std::optional<RunningChild> daemon_;
    bool bridge_mounted_ = false;
    std::string failure_;
};

} // namespace vorna::testing
