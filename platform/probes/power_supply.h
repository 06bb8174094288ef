// Whether the machine runs on battery, from the kernel's power-supply class
// folder: a discharging battery with no mains supply online.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/service/service_messages.h"

namespace vorna::platform {

inline constexpr std::string_view power_supply_folder = "/sys/class/power_supply";

// The three files of one supply as read, white space at either end removed;
// a file that cannot be read is empty.
struct PowerSupplyReading {
    std::string type;
    std::string status;
    std::string online;
};

// A reading from the raw contents of the three files; status is kept for a
// battery only and online for a mains supply only.
PowerSupplyReading parse_power_supply(std::string_view type, std::string_view status, std::string_view online);

// True only when some battery is discharging and no mains supply is online.
bool runs_on_battery(std::span<const PowerSupplyReading> supplies);

// One reading per entry of the folder; empty when it cannot be listed.
std::vector<PowerSupplyReading> read_power_supplies(std::string_view folder);

// The indexing service's view of the machine on Linux: it never asks to
// pause and reports no readiness; only the battery is looked at.
class LinuxActivityProbe final : public content::ActivityProbe {
public:
    explicit LinuxActivityProbe(std::string folder = std::string(power_supply_folder)) : folder_(std::move(folder)) {}
    bool on_battery() const override { return runs_on_battery(read_power_supplies(folder_)); }
    bool should_pause() const override { return false; }
    double readiness() const override { return 0.0; }

private:
    std::string folder_;
};

} // namespace vorna::platform
