// The space an item really takes on disk and the device it lies on, as the
// platform knows them; the storage walks ask it when the view hands one in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/fs/read_dir.h"

namespace vorna::core {

class DiskUsageProbe {
public:
    virtual ~DiskUsageProbe() = default;
    // Allocated 512-byte blocks times 512, without following a final link;
    // none when the item cannot be read.
    virtual std::optional<std::uint64_t> allocated_size(std::string_view path) const = 0;
    // The item's device, without following a final link; none when it cannot be read.
    virtual std::optional<std::uint64_t> device_of(std::string_view path) const = 0;
    // Both, with the identity and link count, from one read where the
    // platform can; without an inode (0) hard links cannot be told apart.
    virtual std::optional<ItemUsage> usage_of(std::string_view path) const {
        auto allocated = allocated_size(path);
        if (!allocated) return std::nullopt;
        return ItemUsage{*allocated, device_of(path).value_or(0), 0, 1};
    }
};

} // namespace vorna::core
