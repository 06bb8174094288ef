#include "ui/explorer/messages.h"

namespace vorna::ui {

std::optional<QueuedMessage> MessageQueue::push_or_pop(QueuedMessage message, bool sheet_open) {
    if (!sheet_open && messages_.empty()) return message;
    if (messages_.size() >= message_queue_limit) messages_.pop_front();
    messages_.push_back(std::move(message));
    if (sheet_open) return std::nullopt;
    return pop();
}

std::optional<QueuedMessage> MessageQueue::pop() {
    if (messages_.empty()) return std::nullopt;
    QueuedMessage first = std::move(messages_.front());
    messages_.pop_front();
    return first;
}

} // namespace vorna::ui
