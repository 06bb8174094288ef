// A user name and password per URL in the user's keyring: the Secret Service
// on the session bus, reached through libsecret, which carries the password
// over an encrypted session. The calls block; the platform runs them on its
// background executor. Passwords never reach a log or an error text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "kelv/app/platform.h"

namespace kelv::linux_platform {

// The label of every item written here; only items with exactly this label are read or deleted.
inline constexpr std::string_view credential_label = "jyx-github-account";

// Stores the password, replacing the item of the same URL and user name.
std::expected<void, kelv::Error> write_keyring_credentials(const std::string& url, const std::string& username,
                                                           std::span<const std::uint8_t> password);
// The first item of the URL that carries our label, or none.
std::expected<std::optional<kelv::Credentials>, kelv::Error> read_keyring_credentials(const std::string& url);
// Deletes the first item of the URL that carries our label; none is no failure.
std::expected<void, kelv::Error> delete_keyring_credentials(const std::string& url);

} // namespace kelv::linux_platform
