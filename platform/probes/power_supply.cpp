#include "platform/probes/power_supply.h"

#include "core/fs/bounded_read.h"
#include "core/fs/read_dir.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"

namespace vorna::platform {

namespace {

// Attribute files of the class are a page at most; anything larger is not one.
constexpr std::size_t attribute_limit = 64 * 1024;

std::string read_attribute(std::string_view supply, std::string_view name) {
    // Supplies are links to their devices; the attribute inside is a plain file.
    auto text = core::read_regular_file(core::join_path(supply, name), attribute_limit, core::FinalLink::refuse);
    return text ? core::trim_white_space(*text) : std::string();
}

} // namespace

bool runs_on_battery(std::span<const PowerSupplyReading> supplies) {
    bool discharging = false;
    bool mains_online = false;
    for (const PowerSupplyReading& supply : supplies) {
        if (supply.type == "Battery" && supply.status == "Discharging") discharging = true;
        if (supply.type == "Mains" && supply.online == "1") mains_online = true;
    }
    return discharging && !mains_online;
}

std::vector<PowerSupplyReading> read_power_supplies(std::string_view folder) {
    std::vector<PowerSupplyReading> supplies;
    auto names = core::read_dir_raw_names(folder);
    if (!names) return supplies;
    for (const std::string& name : *names) {
        const std::string supply = core::join_path(folder, name);
        PowerSupplyReading reading{read_attribute(supply, "type"), {}, {}};
        if (reading.type == "Battery") reading.status = read_attribute(supply, "status");
        if (reading.type == "Mains") reading.online = read_attribute(supply, "online");
        supplies.push_back(std::move(reading));
    }
    return supplies;
}

} // namespace vorna::platform
