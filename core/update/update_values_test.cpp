#include "core/update/update_values.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(UpdateRequired, BelowTheLatestBuildWhenForcedElseBelowTheOldestSupported) {
    struct Case {
        UpdateType type;
        std::uint64_t running;
        bool address, policy, required;
    };
    const Case cases[] = {
        {UpdateType::optional, 99, true, true, true},  {UpdateType::optional, 100, true, true, false},
        {UpdateType::force, 119, true, true, true},    {UpdateType::force, 120, true, true, false},
        {UpdateType::off, 99, true, true, true},       {UpdateType::optional, 1, false, true, false},
        {UpdateType::force, 1, true, false, false},
    };
    for (const Case& c : cases) {
        PolicyState state{.installed_build = c.running};
        if (c.address) state.url = "http://127.0.0.1/policy";
        if (c.policy) state.policy = UpdatePolicy{.latest_version = "2.0", .latest_build = 120, .min_supported_build = 100,
                                                  .update_type = c.type};
        EXPECT_EQ(update_required(state), c.required) << int(c.type) << " " << c.running;
    }
}

TEST(Release, NotesInTheLanguageElseEnglishElseTheSmallestCode) {
    Release release{.notes = {{"en", "E"}, {"ko", "K"}}};
    EXPECT_EQ(release.notes_for("ko"), "K");
    EXPECT_EQ(release.notes_for("fr"), "E");
    release.notes = {{"ja", "J"}, {"de", "D"}};
    EXPECT_EQ(release.notes_for("fr"), "D");
    release.notes.clear();
    EXPECT_EQ(release.notes_for("en"), std::nullopt);
}

} // namespace
} // namespace vorna::core
