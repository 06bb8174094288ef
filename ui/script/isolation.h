// TEMPORARY placeholder until the isolation checks land.
#pragma once
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
namespace vorna::ui {
bool ui_script_requires_isolation(const std::filesystem::path& script);
std::expected<void, std::string> check_script_isolation(const std::optional<std::string>& start_folder);
[[noreturn]] void refuse_scripted_run(const std::string& message);
}
