#include "core/fs/plain_file_name.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(CheckPlainFileName, AcceptsOneComponentOnly) {
    for (std::string_view name : {"a", "explorer", ".hidden", "..x", "이름", "a b"}) {
        EXPECT_TRUE(check_plain_file_name(name)) << name;
    }
    for (std::string_view name : {"", ".", "..", "a/b", "/", "a\\b", "x/"}) {
        auto checked = check_plain_file_name(name);
        ASSERT_FALSE(checked) << name;
        EXPECT_EQ(checked.error().kind, base::ErrorKind::InvalidInput);
        EXPECT_EQ(checked.error().message, "올바르지 않은 이름: " + std::string(name));
    }
}

} // namespace
} // namespace vorna::core
