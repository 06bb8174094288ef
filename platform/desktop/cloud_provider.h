// The process's cloud provider. Linux has no cloud drive the program knows
// of, so the provider in place at start answers that cloud status is not
// available; tests and scripted runs install one of their own. Any thread.
#pragma once

#include <memory>

#include "core/locations/cloud_status.h"

namespace vorna::platform {

// Manages no item: not available, handles no path, reads no status and
// refuses every download as unsupported.
class UnavailableCloudProvider final : public core::CloudProvider {
  public:
    bool is_available() const override { return false; }
    bool handles(std::string_view) const override { return false; }
    core::CloudStatus status(std::string_view) const override { return core::CloudStatus::none; }
    std::expected<void, base::OsError> download(std::string_view) const override;
    std::optional<std::string> download_error(std::string_view) const override { return std::nullopt; }
};

std::shared_ptr<const core::CloudProvider> cloud_provider();
// Windows follow the new provider at their next frame and forget what the
// old one told them.
void install_cloud_provider(std::shared_ptr<const core::CloudProvider> provider);

} // namespace vorna::platform
