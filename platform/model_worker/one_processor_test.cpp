// Every test of the model worker runs on one processor, and so do the workers
// it starts: the models' thread pools follow the processors they may use, and
// their threads spin while they wait for each other, which beside the other
// tests of a two-processor machine costs several times the work. One window
// case, the speech search, still runs them with the threads the machine gives.
#include <gtest/gtest.h>

#include <memory>

#include "test_support/one_processor.h"

namespace vorna::platform {
namespace {

class OnOneProcessor : public ::testing::Environment {
public:
    void SetUp() override { pin_ = std::make_unique<testing::OneProcessor>(); }
    void TearDown() override { pin_.reset(); }

private:
    std::unique_ptr<testing::OneProcessor> pin_;
};

[[maybe_unused]] ::testing::Environment* const on_one_processor =
    ::testing::AddGlobalTestEnvironment(new OnOneProcessor);

} // namespace
} // namespace vorna::platform
