// What closing the default-file-manager question leaves behind, however it
// was closed: the record in file-manager.json says the question was asked,
// so that later runs do not ask again.
#pragma once

#include <string_view>

#include "core/text/ui_language.h"
#include "kelv/app/app.h"
#include "platform/desktop/default_file_manager.h"

namespace vorna::ui {

// Application global: where the question's record and the registration
// live. The program sets the process's own places at start; without the
// global the question is never due and nothing is written.
struct FileManagerQuestionPlaces {
    platform::FileManagerPlaces places;
};
// Application global: the question was asked in this run.
struct FileManagerQuestionAsked {};

// Whether the program is the desktop's default for folders, as read at
// start and changed since by this run; the application menu offers the
// undo while it is.
bool default_file_manager_in_force();
void note_default_file_manager(bool in_force);

// Whether the question is due for this run's places.
bool file_manager_question_due(kelv::App& app);
// The failure of a registration as the user reads it, in six languages.
struct FileManagerFailureText {
    std::string_view title;
    std::string_view text;
};
FileManagerFailureText file_manager_failure_text(core::UiLanguage language);
// The question sheet's own texts.
struct FileManagerQuestionText {
    std::string_view title;
    std::string_view message;
    std::string_view accept;
    std::string_view decline;
};
FileManagerQuestionText file_manager_question_text(core::UiLanguage language);

// Writes the record on the background executor and does not wait for it.
// A failure is told on the error output only; the window goes on as it was.
void record_file_manager_question(kelv::App& app, platform::FileManagerPlaces places);
// The same for the places of the application global; nothing without it.
void record_file_manager_question(kelv::App& app);

} // namespace vorna::ui
