#include "ui/script/isolation.h"
#include <cstdio>
#include <unistd.h>
namespace vorna::ui {
bool ui_script_requires_isolation(const std::filesystem::path&) { return false; }
std::expected<void, std::string> check_script_isolation(const std::optional<std::string>&) { return {}; }
void refuse_scripted_run(const std::string& message) { std::fprintf(stderr, "VORNA_UI_SCRIPT: %s\n", message.c_str()); ::_exit(2); }
}
