#include "core/explorer_util/task_results.h"

namespace vorna::core {

std::optional<std::string> next_pending_path(std::deque<std::optional<std::string>>& queue,
                                             std::optional<std::string>& current) {
    if (current || queue.empty()) return std::nullopt;
    std::optional<std::string> front = std::move(queue.front());
    queue.pop_front();
    if (!front) return std::nullopt;
    current = *front;
    return front;
}

std::optional<std::string> set_if_changed(std::string& slot, std::string_view value) {
    if (slot == value) return std::nullopt;
    slot = std::string(value);
    return slot;
}

} // namespace vorna::core
