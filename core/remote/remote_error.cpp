#include "core/remote/remote_error.h"

namespace vorna::core {

LocalizedMessage RemoteError::to_message() const {
    struct Texts {
        LocalizedMessage operator()(const InvalidAddress&) const { return LocalizedMessage(375); }
        LocalizedMessage operator()(const ConnectFailed& e) const {
            return LocalizedMessage(369).with_arg("code", std::to_string(e.code));
        }
        LocalizedMessage operator()(const FolderNotFound&) const { return LocalizedMessage(370); }
        LocalizedMessage operator()(const Cancelled&) const { return LocalizedMessage(371); }
        LocalizedMessage operator()(const OpenFailed& e) const { return LocalizedMessage(372).with_arg("why", e.why); }
        LocalizedMessage operator()(const CredentialsRequired&) const { return LocalizedMessage(373); }
        LocalizedMessage operator()(const CredentialsRejected&) const { return LocalizedMessage(374); }
    };
    return std::visit(Texts{}, error);
}

std::expected<std::string, RemoteError> answer_mount_prompt(MountCredentials& context, MountPrompt prompt) {
    if (prompt == MountPrompt::choice) return std::unexpected(RemoteError{RemoteError::OpenFailed{"gio mount"}});
    if (!context.credentials) return std::unexpected(RemoteError{RemoteError::CredentialsRequired{}});
    switch (prompt) {
    case MountPrompt::user:
        if (context.user_given) return std::unexpected(RemoteError{RemoteError::CredentialsRejected{}});
        context.user_given = true;
        return context.credentials->user;
    case MountPrompt::password:
        if (context.password_given) return std::unexpected(RemoteError{RemoteError::CredentialsRejected{}});
        context.password_given = true;
        return context.credentials->password;
    case MountPrompt::domain:
    case MountPrompt::choice:
        break;
    }
    return std::string();
}

} // namespace vorna::core
