// Why connecting to a remote place failed, what a mount gives on success,
// and the answers to the mount tool's questions.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/app/platform_checks.h"
#include "core/text/localized_message.h"

namespace vorna::core {

struct RemoteError {
    struct InvalidAddress {
        bool operator==(const InvalidAddress&) const = default;
    };
    struct ConnectFailed {
        std::int32_t code = 0;
        bool operator==(const ConnectFailed&) const = default;
    };
    struct FolderNotFound {
        bool operator==(const FolderNotFound&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    struct OpenFailed { // the mount tool failed; why is its own account (or "timeout")
        std::string why;
        bool operator==(const OpenFailed&) const = default;
    };
    struct CredentialsRequired {
        bool operator==(const CredentialsRequired&) const = default;
    };
    struct CredentialsRejected {
        bool operator==(const CredentialsRejected&) const = default;
    };

    std::variant<InvalidAddress, ConnectFailed, FolderNotFound, Cancelled, OpenFailed, CredentialsRequired,
                 CredentialsRejected>
        error;

    // Texts 375, 369 (code), 370, 371, 372 (why), 373 and 374.
    LocalizedMessage to_message() const;

    template <class Variant> bool is() const { return std::holds_alternative<Variant>(error); }
    bool operator==(const RemoteError&) const = default;
};

// What a mount gives: the local folders where the place can now be browsed
// (none when the request went to the system without an answer) and the
// device of the first of them when known.
struct MountOutcome {
    std::optional<std::vector<std::string>> folders;
    std::optional<std::uint64_t> device;
    bool operator==(const MountOutcome&) const = default;
};
using MountResult = std::expected<MountOutcome, RemoteError>;

// What the user typed into the sheet; kept only for one connection.
struct Credentials {
    std::string user;
    std::string password;
};

// The state in which one mount answers the tool's questions: the user name
// and the password are each given once, so a second question for either
// means the server refused them.
struct MountCredentials {
    std::optional<Credentials> credentials;
    bool user_given = false;
    bool password_given = false;
};

using MountPrompt = MountPromptKind;

// The line to type for a question (without its line end), or the error that
// ends the mount: a choice has no automatic answer; without credentials every
// question ends it; a domain is answered empty.
std::expected<std::string, RemoteError> answer_mount_prompt(MountCredentials& context, MountPrompt prompt);

// What the mount tool wrote on failure, as the user reads it: its own lines
// ("gio: dav://server/: Could not connect") where it wrote any, else every
// line but the library's log lines ("(gio:1234): GLib-WARNING **: ...") and
// the volume monitors' complaints, trimmed; the whole trimmed text when
// nothing else remains.
std::string gio_failure_text(std::string_view output);

} // namespace vorna::core
