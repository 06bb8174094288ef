#include "ui/script/open_capture.h"

#include <mutex>
#include <optional>

namespace vorna::ui {

namespace {

struct OpenCapture {
    std::mutex mutex;
    std::optional<std::vector<std::string>> opens; // none: off
};

OpenCapture& capture() {
    static OpenCapture instance;
    return instance;
}

} // namespace

void start_open_capture() {
    OpenCapture& c = capture();
    const std::lock_guard lock(c.mutex);
    if (!c.opens) c.opens.emplace();
}

bool record_scripted_open(std::string_view target) {
    OpenCapture& c = capture();
    const std::lock_guard lock(c.mutex);
    if (!c.opens) return false;
    c.opens->emplace_back(target);
    return true;
}

std::vector<std::string> scripted_opens() {
    OpenCapture& c = capture();
    const std::lock_guard lock(c.mutex);
    return c.opens.value_or(std::vector<std::string>{});
}

void end_open_capture() {
    OpenCapture& c = capture();
    const std::lock_guard lock(c.mutex);
    c.opens.reset();
}

} // namespace vorna::ui
