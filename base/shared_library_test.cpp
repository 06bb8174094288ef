#include "base/shared_library.h"

#include <gtest/gtest.h>

namespace vorna::base {
namespace {

int placeholder() { return 0; }

TEST(SharedLibrary, OpensBySonameFindsItsFunctionsAndSaysWhyNot) {
    const auto zlib = open_library("libz.so.1");
    ASSERT_TRUE(zlib) << zlib.error();
    const char* (*version)() = nullptr;
    ASSERT_TRUE(find_function(*zlib, "zlibVersion", version));
    EXPECT_STRNE(version(), "");
    int (*none)() = &placeholder;
    EXPECT_FALSE(find_function(*zlib, "vorna_no_such_function", none));
    EXPECT_EQ(none, nullptr);

    const auto missing = open_library("/proc/self/fd/999999", "the module");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("cannot open the module: ")) << missing.error();
}

} // namespace
} // namespace vorna::base
