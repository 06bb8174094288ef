// Messages waiting behind an open sheet: at most four, oldest first; a fifth
// drops the oldest.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "core/text/ui_language.h"

namespace vorna::ui {

struct QueuedMessage {
    std::string title;
    std::string detail;
    bool operator==(const QueuedMessage&) const = default;
};

inline constexpr std::size_t message_queue_limit = 4;
inline constexpr std::size_t listed_failure_lines = 6;

// A message's list of failed items: the first six lines, then "and {n} more".
std::string listed_failures(std::span<const std::string> lines, core::UiLanguage language);

class MessageQueue {
public:
    // The message to show now: the given one when no sheet is open and none
    // waits; otherwise it is queued and, with no sheet open, the oldest comes out.
    std::optional<QueuedMessage> push_or_pop(QueuedMessage message, bool sheet_open);
    std::optional<QueuedMessage> pop();
    const std::deque<QueuedMessage>& waiting() const { return messages_; }

private:
    std::deque<QueuedMessage> messages_;
};

} // namespace vorna::ui
