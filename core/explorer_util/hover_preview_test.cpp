#include "core/explorer_util/hover_preview.h"

#include <limits>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using HoverKind = HoverCommand::Kind;

HoverPreview hovering(double duration = 10) {
    HoverPreview h;
    h.enter("/v.mp4", duration > 0, duration);
    return h;
}

TEST(HoverPreview, EnteringStartsAHoverAndAnotherItemHidesTheFirst) {
    HoverPreview h;
    EXPECT_EQ(h.enter("/v.mp4", true, 10), HoverCommand::nothing());
    EXPECT_TRUE(h.knows_length());
    EXPECT_EQ(h.generation, 1u);
    EXPECT_EQ(h.enter("/v.mp4", true, 10), HoverCommand::nothing()); // the same item changes nothing
    EXPECT_EQ(h.generation, 1u);
    EXPECT_EQ(h.enter("/w.mp4", false, 0), HoverCommand::hide());
    EXPECT_EQ(h.state, HoverPreview::State::unknown_length);
    EXPECT_EQ(h.generation, 2u);
    // A length that is no length counts as unknown.
    EXPECT_EQ(h.enter("/x.mp4", true, std::numeric_limits<double>::quiet_NaN()), HoverCommand::hide());
    EXPECT_FALSE(h.knows_length());
}

TEST(HoverPreview, ScrubClampsToTheLengthAndOnlyWithOne) {
    HoverPreview h = hovering(10);
    EXPECT_EQ(h.scrub_to_fraction(1.5).seconds, 10);
    EXPECT_EQ(h.scrub_to_fraction(-0.2).seconds, 0);
    EXPECT_EQ(h.scrub_to_fraction(std::numeric_limits<double>::infinity()).seconds, 0);
    const HoverCommand half = h.scrub_to_fraction(0.5);
    EXPECT_EQ(half, (HoverCommand{.kind = HoverKind::still, .path = "/v.mp4", .seconds = 5}));
    EXPECT_TRUE(h.scrubbing);
    EXPECT_EQ(h.scrub_by(-10).seconds, 0);
    EXPECT_EQ(h.scrub_by(25).seconds, 10);

    HoverPreview unknown = hovering(0);
    EXPECT_EQ(unknown.scrub_to_fraction(0.5), HoverCommand::nothing());
    EXPECT_FALSE(unknown.scrubbing);
    HoverPreview none;
    EXPECT_EQ(none.scrub_by(10), HoverCommand::nothing());
}

TEST(HoverPreview, ReleasePlaysOnFromTheScrubbedTime) {
    HoverPreview h = hovering(10);
    h.held = true;
    h.scrub_to_fraction(0.25);
    const std::uint64_t before = h.generation;
    EXPECT_EQ(h.on_delay_elapsed(),
              (HoverCommand{.kind = HoverKind::show, .path = "/v.mp4", .seconds = 2.5, .generation = before + 1}));
    EXPECT_FALSE(h.scrubbing);
    EXPECT_FALSE(h.held);
    // Without a scrub there is nothing to resume.
    EXPECT_EQ(h.on_delay_elapsed(), HoverCommand::nothing());
}

TEST(HoverPreview, LeavingWhileHeldWaitsForTheReleaseAndAnotherItemIsQueued) {
    HoverPreview h = hovering(10);
    h.held = true;
    h.scrub_to_fraction(0.5);
    EXPECT_EQ(h.forget_path("/v.mp4"), HoverCommand::nothing());
    EXPECT_TRUE(h.left_while_held);
    EXPECT_EQ(h.enter("/w.mp4", true, 4), HoverCommand::nothing());
    EXPECT_EQ(h.queued, (QueuedHover{"/w.mp4", true, 4}));
    EXPECT_EQ(h.path, "/v.mp4");
    // The release ends the left hover and leaves the queued item to move on to.
    EXPECT_EQ(h.on_delay_elapsed(), HoverCommand::hide());
    EXPECT_FALSE(h.active());
    EXPECT_EQ(h.queued, (QueuedHover{"/w.mp4", true, 4}));
    // Leaving the queued item forgets it.
    EXPECT_EQ(h.forget_path("/w.mp4"), HoverCommand::nothing());
    EXPECT_FALSE(h.queued);
}

TEST(HoverPreview, LeavingEndsTheHoverOfThatItemOnly) {
    HoverPreview h = hovering(10);
    EXPECT_EQ(h.forget_path("/other.mp4"), HoverCommand::nothing());
    EXPECT_TRUE(h.active());
    const std::uint64_t before = h.generation;
    EXPECT_EQ(h.forget_path("/v.mp4"), HoverCommand::hide());
    EXPECT_FALSE(h.active());
    EXPECT_EQ(h.generation, before + 1);
    EXPECT_EQ(h.end(), HoverCommand::nothing());
}

} // namespace
} // namespace vorna::core
