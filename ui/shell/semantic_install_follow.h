// The window's way to start the semantic model install: the install runs on
// its own thread (platform/model_install), and the main thread follows it
// until it ends. An install that placed a model file restarts the content
// indexing service, so that the service and the searches use the new models.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "core/fs/local_file_system.h"
#include "kelv/app/app.h"
#include "platform/model_install/semantic_install.h"

namespace vorna::ui {

// Main thread. Starts the install into the data folder's "explorer" folder;
// false without a data folder or while an install runs (nothing changes).
bool start_semantic_install_and_follow(kelv::App& app, const std::optional<std::filesystem::path>& data_folder,
                                       std::shared_ptr<const core::LocalFileSystem> fs);
// The same with another model set, where curl is looked for and how the free
// space is read.
bool start_semantic_install_and_follow(kelv::App& app, const std::optional<std::filesystem::path>& data_folder,
                                       std::shared_ptr<const core::LocalFileSystem> fs,
                                       platform::SemanticInstallRun run);

} // namespace vorna::ui
