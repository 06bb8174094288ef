#include "platform/desktop/cloud_provider.h"

#include <mutex>
#include <utility>

namespace vorna::platform {

namespace {

struct InstalledProvider {
    std::mutex mutex;
    std::shared_ptr<const core::CloudProvider> provider = std::make_shared<UnavailableCloudProvider>();
};

InstalledProvider& installed() {
    static InstalledProvider slot;
    return slot;
}

} // namespace

std::expected<void, base::OsError> UnavailableCloudProvider::download(std::string_view) const {
    return std::unexpected(base::OsError::bare(base::ErrorKind::Unsupported));
}

std::shared_ptr<const core::CloudProvider> cloud_provider() {
    InstalledProvider& slot = installed();
    const std::scoped_lock lock(slot.mutex);
    return slot.provider;
}

void install_cloud_provider(std::shared_ptr<const core::CloudProvider> provider) {
    InstalledProvider& slot = installed();
    std::shared_ptr<const core::CloudProvider> old;
    {
        const std::scoped_lock lock(slot.mutex);
        old = std::exchange(slot.provider, std::move(provider));
    }
}

} // namespace vorna::platform
