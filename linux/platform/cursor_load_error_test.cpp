#include "linux/platform/cursor_load_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "linux/log/log.h"

namespace kelv::linux_platform {
namespace {

TEST(CursorLoadErrorTest, NamesXcursorPathOnlyWhenItIsSet) {
    struct Case {
        const char* xcursor_path;
        std::string message;
    };
    const Case cases[] = {
        {nullptr, "failed to load cursor theme: no such file"},
        {"/opt/cursors",
         "failed to load cursor theme: no such file\ncursor icon loading may be failing if XCURSOR_PATH environment "
         "variable is invalid. XCURSOR_PATH overrides the default icon search. Its current value is '/opt/cursors'"},
        {"\xff", "failed to load cursor theme: no such file"},
    };
    const char* saved = std::getenv("XCURSOR_PATH");
    const std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const auto& c : cases) {
        if (c.xcursor_path) {
            ::setenv("XCURSOR_PATH", c.xcursor_path, 1);
        } else {
            ::unsetenv("XCURSOR_PATH");
        }
        std::vector<std::string> logged;
        auto previous = set_log_sink([&](LogLevel level, std::string_view target, std::string_view message) {
            EXPECT_EQ(level, LogLevel::warn);
            EXPECT_EQ(target, "kelv_linux::linux::platform");
            logged.emplace_back(message);
        });
        log_cursor_load_error(kelv::Error{"failed to load cursor theme", {"no such file"}});
        set_log_sink(std::move(previous));
        EXPECT_EQ(logged, std::vector<std::string>{c.message});
    }
    if (original) {
        ::setenv("XCURSOR_PATH", original->c_str(), 1);
    } else {
        ::unsetenv("XCURSOR_PATH");
    }
}

} // namespace
} // namespace kelv::linux_platform
