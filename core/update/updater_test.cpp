#include "core/update/updater.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(UpdateRequired, ForcedUpdatesReachTheLatestBuildOthersTheOldestSupported) {
    const UpdateGateFields known{.policy_address = "https://updates.example/policy.json",
                                 .latest_version = "2.0",
                                 .latest_build = 20,
                                 .min_supported_build = 10,
                                 .update_type = 2,
                                 .running_build = 15};
    struct Case {
        const char* what;
        UpdateGateFields fields;
        bool required;
    };
    auto with = [&](auto change) {
        UpdateGateFields fields = known;
        change(fields);
        return fields;
    };
    const Case cases[] = {
        {"forced, older than the latest", known, true},
        {"forced, the latest", with([](auto& f) { f.running_build = 20; }), false},
        {"optional, newer than the oldest supported", with([](auto& f) { f.update_type = 1; }), false},
        {"optional, older than the oldest supported", with([](auto& f) { f.update_type = 1, f.running_build = 9; }),
         true},
        {"off, older than the oldest supported", with([](auto& f) { f.update_type = 0, f.running_build = 9; }), true},
        {"no policy address", with([](auto& f) { f.policy_address.reset(); }), false},
        {"no latest version", with([](auto& f) { f.latest_version.reset(); }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update_required(c.fields), c.required) << c.what;
}

} // namespace
} // namespace vorna::core
