#include "platform/probes/power_supply.h"

#include "core/fs/bounded_read.h"
#include "core/fs/read_dir.h"
#include "core/path/path.h"

namespace vorna::platform {

namespace {

// Attribute files of the class are a page at most; anything larger is not one.
constexpr std::size_t attribute_limit = 64 * 1024;

// The kernel writes these values in ASCII with a line end; bytes are kept as
// they are.
std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto begin = text.find_first_not_of(space);
    if (begin == std::string_view::npos) return {};
    return std::string(text.substr(begin, text.find_last_not_of(space) - begin + 1));
}

// The raw text; empty when the file cannot be read.
std::string read_attribute(std::string_view supply, std::string_view name) {
    // Supplies are links to their devices; the attribute inside is a plain file.
    auto text = core::read_regular_file(core::join_path(supply, name), attribute_limit, core::FinalLink::refuse);
    return text ? std::move(*text) : std::string();
}

} // namespace

PowerSupplyReading parse_power_supply(std::string_view type, std::string_view status, std::string_view online) {
    PowerSupplyReading reading{trimmed(type), {}, {}};
    if (reading.type == "Battery") reading.status = trimmed(status);
    if (reading.type == "Mains") reading.online = trimmed(online);
    return reading;
}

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
        const std::string type = read_attribute(supply, "type");
        const std::string type_name = trimmed(type);
        // Only the file the type asks for is read.
        supplies.push_back(parse_power_supply(type, type_name == "Battery" ? read_attribute(supply, "status") : "",
                                              type_name == "Mains" ? read_attribute(supply, "online") : ""));
    }
    return supplies;
}

} // namespace vorna::platform
