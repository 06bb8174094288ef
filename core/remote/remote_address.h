// Addresses of SMB, AFP and WebDAV servers as the user types them, checked
// and put into one canonical form, and the texts made from them: the URL,
// the form shown to the user, the entry of the recent-servers list and the
// URL handed to the desktop's mount tool. Pure text work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

inline constexpr std::size_t max_remote_address_size = 2048;

struct RemoteServer {
    std::string scheme;            // "smb", "afp", "http" or "https"
    std::string host;              // ASCII lower case: letters, digits, ".", "-", "_"
    std::vector<std::string> path; // decoded segments, never empty, "." or ".."
    std::optional<std::uint16_t> port;

    // The text kept in the recent-servers list: the URL, so that reconnecting
    // goes to the address last used.
    std::string recent_entry() const;
    // Whether the two take one entry of the list: the same address for SMB
    // and AFP, the same scheme, host and port for WebDAV (one entry per WebDAV
    // server, whatever folder of it was opened).
    bool same_recent_entry(const RemoteServer& other) const;

    bool operator==(const RemoteServer&) const = default;
};

// A typed address, or none when any rule refuses it: surrounding white space
// is trimmed; no inner white space, control characters, backslash, "?" or "#";
// one of the four schemes in any case; no user name; a port from 1 to 65535;
// segments that decode to UTF-8 and hold no separator or reserved character.
std::optional<RemoteServer> parse_remote_address(std::string_view text);

// scheme://host[:port]/segment/... with the segments percent-encoded.
std::string format_remote_url(const RemoteServer& server);
// The same with the segments as they are, for showing.
std::string display_remote_address(const RemoteServer& server);
// The URL for the mount tool: WebDAV as "dav" and "davs".
std::string gio_mount_url(const RemoteServer& server);

// A control character or one of \ / : * ? " < > | (reserved in file names on
// some systems, and separators on others).
bool has_forbidden_address_char(std::string_view text);

} // namespace vorna::core
