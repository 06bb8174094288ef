// What closing the default-file-manager question leaves behind, however it
// was closed: the record in file-manager.json says the question was asked,
// so that later runs do not ask again.
#pragma once

#include "kelv/app/app.h"
#include "platform/desktop/default_file_manager.h"

namespace vorna::ui {

// Writes the record on the background executor and does not wait for it.
// A failure is told on the error output only; the window goes on as it was.
void record_file_manager_question(kelv::App& app, platform::FileManagerPlaces places);

} // namespace vorna::ui
