#include "core/transfer/source_item.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using transfer_recovery::SourceItem;

TEST(SourceItem, SameItemKeepsKindAndCreationTimeAndObject) {
    struct Case {
        SourceItem captured;
        SourceItem now;
        bool same;
    };
    const Case cases[] = {
        {{"file:10.5:20:3", "1:2"}, {"file:10.5:99:7", "1:2"}, true},   // edited in place
        {{"file:10.5:20:3", "1:2"}, {"file:11:20:3", "1:2"}, false},    // created anew
        {{"file:10.5:20:3", "1:2"}, {"folder:10.5:20:0", "1:2"}, false}, // another kind
        {{"file:10.5:20:3", "1:2"}, {"file:10.5:20:3", "1:3"}, false},  // another object
        {{"file:10.5:20:3", std::nullopt}, {"file:10.5:20:3", "1:2"}, false},
        {{"file:10.5:20:3", "1:2"}, {"file:10.5:20:3", std::nullopt}, false},
        {{"file:0:20:3", "1:2"}, {"file:0:20:3", "1:2"}, true}, // creation time unknown: whole text
        {{"file:0:20:3", "1:2"}, {"file:0:21:3", "1:2"}, false},
        {{"", "1:2"}, {"", "1:2"}, true},
        {{"", "1:2"}, {"x", "1:2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captured.identity + " / " + c.now.identity);
        EXPECT_EQ(SourceItem::same_item(c.captured, c.now), c.same);
    }
    EXPECT_EQ(fingerprint_prefix("file:1:2:3"), "file:1");
    EXPECT_EQ(fingerprint_prefix("plain"), "plain");
}

} // namespace
} // namespace vorna::core
