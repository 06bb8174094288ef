// The answer of one scripted step: done with a detail (possibly empty),
// failed with a message, or - only between the synchronous executor's stages -
// not this stage's op.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace vorna::ui {

struct StepOutcome {
    enum class State : std::uint8_t { done, failed, not_mine };
    State state = State::done;
    std::string text; // the detail of a done step, the message of a failed one

    static StepOutcome done(std::string detail = {}) { return {State::done, std::move(detail)}; }
    static StepOutcome failed(std::string message) { return {State::failed, std::move(message)}; }
    static StepOutcome not_mine() { return {State::not_mine, {}}; }

    bool ok() const { return state == State::done; }
    bool operator==(const StepOutcome&) const = default;
};

// For test failures: the state and the text.
inline void PrintTo(const StepOutcome& outcome, std::ostream* out) {
    constexpr const char* states[] = {"done", "failed", "not_mine"};
    *out << states[static_cast<int>(outcome.state)] << "(\"" << outcome.text << "\")";
}

// A done step whose detail begins so does not apply here.
inline constexpr std::string_view skip_prefix = "SKIP:";

} // namespace vorna::ui
