#include "ui/explorer/messages.h"

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::ui {

std::string listed_failures(std::span<const std::string> lines, core::UiLanguage language) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < listed_failure_lines; ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    if (lines.size() > listed_failure_lines) {
        text += '\n';
        text += core::fill_placeholders(core::ui_text(language, core::text::and_more),
                                        {{"n", std::to_string(lines.size() - listed_failure_lines)}});
    }
    return text;
}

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
