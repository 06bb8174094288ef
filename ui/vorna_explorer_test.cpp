#include "test_support/child_process.h"

#include <gtest/gtest.h>

namespace vorna::ui {
namespace {

TEST(VornaExplorer, AnswersVersion) {
    auto r = vorna::testing::run_child({VORNA_EXPLORER_PATH, "--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "vorna-explorer " VORNA_VERSION "\n");
}

} // namespace
} // namespace vorna::ui
