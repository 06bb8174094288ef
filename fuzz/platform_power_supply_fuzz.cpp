// The power-supply readings over any file contents: fields come out trimmed
// and taken from their own file, and only a battery can put the machine on
// battery.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/probes/power_supply.h"

using namespace vorna::platform;

namespace {

bool has_outer_space(const std::string& text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    return !text.empty() && (space(text.front()) || space(text.back()));
}

} // namespace

// The input is the contents of type, status and online files of several
// supplies, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = vorna::fuzz::as_text(data, size);
    std::vector<std::string_view> files;
    while (!rest.empty()) {
        const auto cut = rest.find('\0');
        files.push_back(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    files.resize((files.size() + 2) / 3 * 3);
    std::vector<PowerSupplyReading> supplies;
    for (std::size_t i = 0; i < files.size(); i += 3) {
        PowerSupplyReading reading = parse_power_supply(files[i], files[i + 1], files[i + 2]);
        vorna::fuzz::require(!has_outer_space(reading.type) && !has_outer_space(reading.status) &&
                                 !has_outer_space(reading.online),
                             "values are trimmed");
        vorna::fuzz::require(files[i].find(reading.type) != std::string_view::npos &&
                                 files[i + 1].find(reading.status) != std::string_view::npos &&
                                 files[i + 2].find(reading.online) != std::string_view::npos,
                             "each value comes from its own file");
        vorna::fuzz::require(reading.status.empty() || reading.type == "Battery", "only a battery has a status");
        supplies.push_back(std::move(reading));
    }
    const bool battery = std::ranges::any_of(supplies, [](const auto& s) { return s.type == "Battery"; });
    vorna::fuzz::require(!runs_on_battery(supplies) || battery, "only a battery runs the machine on battery");
    return 0;
}
