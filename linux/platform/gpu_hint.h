// The PCI vendor and device ids of the GPU behind a DRM device number, which
// the display clients log and pass on as a hint for choosing the GPU.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kelv::linux_platform {

struct GpuIds {
    std::uint32_t vendor = 0;
    std::uint32_t device = 0;
    friend bool operator==(const GpuIds&, const GpuIds&) = default;
};

// Read from "<sys>/dev/char/<major>:<minor>/device/{vendor,device}"; none
// (and nothing logged) when either file is missing or unreadable.
std::optional<GpuIds> gpu_ids_from_device_number(std::uint64_t device_number,
                                                 const std::filesystem::path& sys = "/sys");

// A sysfs id: hexadecimal, with or without "0x", white space around it allowed.
std::optional<std::uint32_t> parse_sysfs_hex_id(std::string_view text);

} // namespace kelv::linux_platform
