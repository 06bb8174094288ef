// One process per role and data folder: an advisory lock file marks the
// running instance, which listens on a Unix-domain socket beside it; a second
// launch hands its request over that socket and ends. Both ends talk only to
// processes of the same user: the rendezvous folder is private and checked,
// and every connection's peer credentials are checked before a byte is sent
// or read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/unique_fd.h"

namespace vorna::platform {

enum class InstanceRole { explorer, panel };

std::string_view role_name(InstanceRole role);

inline constexpr std::size_t longest_instance_payload = 32768;
// The payload that asks an instance to quit (the updater's request).
inline constexpr std::string_view quit_message_payload = "\x01vorna-quit";

// The temporary folder joined with "vorna-single-" and the real user id.
std::filesystem::path single_instance_dir();

// 12 hexadecimal digits of the 64-bit FNV-1a hash of the data folder's path
// (lossy UTF-8, trailing separators removed); of no bytes without a folder.
std::string instance_hash(const std::optional<std::filesystem::path>& data_folder);

// The role's name, "-" and the data folder's hash.
std::string instance_name(InstanceRole role, const std::optional<std::filesystem::path>& data_folder);

enum class LockState { locked, held_elsewhere, failed };
struct LockAttempt {
    LockState state = LockState::failed;
    base::UniqueFd fd; // open while locked
};
LockAttempt try_lock_file(const std::filesystem::path& path);

struct Primary {
    base::UniqueFd listener;
    std::filesystem::path socket_path;
    base::UniqueFd lock; // the instance lasts as long as this stays open
};
struct Forwarded {
    bool delivered = false;
};
struct Unavailable {};
using SingleInstanceOutcome = std::variant<Primary, Forwarded, Unavailable>;

// Takes the role's lock and socket in the folder, or hands the payload to the
// process that holds them (retrying for about 3 seconds while it starts).
SingleInstanceOutcome acquire_single_instance(const std::filesystem::path& folder, InstanceRole role,
                                              const std::optional<std::filesystem::path>& data_folder,
                                              std::string_view payload);

// Sends one message to folder/name.sock. A payload over the longest one is
// replaced by none (the marker byte goes alone); a listener that is not this
// user's gets nothing.
bool connect_and_send(const std::filesystem::path& folder, std::string_view name, std::string_view payload);
bool send_to_role(const std::filesystem::path& folder, InstanceRole role,
                  const std::optional<std::filesystem::path>& data_folder, std::string_view payload);
bool send_instance_message(InstanceRole role, const std::optional<std::filesystem::path>& data_folder,
                           std::string_view payload);
bool send_quit_request(const std::filesystem::path& folder, InstanceRole role,
                       const std::optional<std::filesystem::path>& data_folder);

// Whether another process holds that instance's lock; creates no lock file.
bool instance_lock_held(const std::filesystem::path& folder, InstanceRole role,
                        const std::optional<std::filesystem::path>& data_folder);

// A message the running instance received.
struct InstanceMessage {
    bool quit = false;
    // The launch request; none when the message carried no usable payload
    // (empty, too long or not UTF-8).
    std::optional<std::string> payload;
    bool operator==(const InstanceMessage&) const = default;
};

// A message as read from a connection: the marker byte 0x01 and a payload
// of 1 to 32768 bytes of UTF-8 (else the payload counts as absent); none
// without the marker.
std::optional<InstanceMessage> decode_instance_message(std::string_view message);

// Accepts one connection on the listener and reads its message; none when the
// peer is not this user's, the message lacks the marker, or reading failed.
std::optional<InstanceMessage> receive_instance_message(int listener_fd);

// The listener thread "vorna-single-instance": hands each received message to
// the handler until the object is destroyed.
class SingleInstanceListener {
public:
    using Handler = std::function<void(InstanceMessage)>;
    SingleInstanceListener(base::UniqueFd listener, Handler handler);
    ~SingleInstanceListener();
    SingleInstanceListener(const SingleInstanceListener&) = delete;
    SingleInstanceListener& operator=(const SingleInstanceListener&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vorna::platform
