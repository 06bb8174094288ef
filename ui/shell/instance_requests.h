// Requests from outside the running program: messages of a second launch
// (through the single-instance socket) and URLs the desktop hands over. Both
// end in a new tab of the first explorer window, or a new window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kelv/app/app.h"
#include "kelv/executor/channel.h"
#include "platform/app_env/single_instance.h"
#include "ui/explorer/explorer_services.h"
#include "ui/explorer/launch_requests.h"

namespace vorna::ui {

// The listener thread's step: logs the message, fires the quit notifier for
// the updater's quit request, and queues everything else for the main thread.
void handle_instance_payload(const platform::InstanceMessage& message,
                             const kelv::UnboundedSender<std::optional<std::string>>& messages,
                             const kelv::UnboundedSender<bool>& quit_notifier);

// Main thread: "cmd:quit" quits, "cmd:index" brings the content index to its settings, a
// request shows its path in a new tab (or a new window), no message brings
// the windows forward.
void handle_instance_request(std::optional<std::string> message, const ExplorerServices& services, kelv::App& app);

// The desktop's open-URLs callback: local file URLs become plain requests for
// folders and reveal requests for anything else, queued in URL order.
void queue_open_urls(const std::vector<std::string>& urls, const kelv::UnboundedSender<LaunchRequest>& requests);

} // namespace vorna::ui
