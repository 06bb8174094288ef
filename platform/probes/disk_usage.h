// Space on disk and devices of items, for the storage view's walks.
#pragma once

#include "core/storage/disk_usage_probe.h"

namespace vorna::platform {

// From a status read that does not follow a final link.
class LinuxDiskUsageProbe : public core::DiskUsageProbe {
public:
    std::optional<std::uint64_t> allocated_size(std::string_view path) const override;
    std::optional<std::uint64_t> device_of(std::string_view path) const override;
    std::optional<core::ItemUsage> usage_of(std::string_view path) const override;
};

} // namespace vorna::platform
