#include "ui/shell/file_manager_question.h"

#include <atomic>
#include <cstdio>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::ui {

void record_file_manager_question(kelv::App& app, platform::FileManagerPlaces places) {
    app.background_executor()
        .spawn([places = std::move(places)] {
            if (const auto marked = platform::mark_file_manager_asked(places); !marked) {
                std::fprintf(stderr, "기본 파일 관리자 질문 기록을 저장하지 못함: %s\n",
                             marked.error().display_text().c_str());
            }
        })
        .detach();
}

} // namespace vorna::ui

namespace vorna::ui {

namespace {

std::atomic<bool> in_force{false};

} // namespace

bool default_file_manager_in_force() { return in_force.load(); }
void note_default_file_manager(bool now) { in_force.store(now); }

bool file_manager_question_due(kelv::App& app) {
    const FileManagerQuestionPlaces* places = app.try_global<FileManagerQuestionPlaces>();
    return places != nullptr && platform::should_offer_file_manager(places->places);
}

void record_file_manager_question(kelv::App& app) {
    if (const FileManagerQuestionPlaces* places = app.try_global<FileManagerQuestionPlaces>())
        record_file_manager_question(app, places->places);
}

FileManagerFailureText file_manager_failure_text(core::UiLanguage language) {
    return {.title = core::ui_text(language, core::text::default_file_manager_title),
            .text = core::ui_text(language, core::text::default_file_manager_not_changed)};
}

FileManagerQuestionText file_manager_question_text(core::UiLanguage language) {
    return {.title = core::ui_text(language, core::text::default_file_manager_title),
            .message = core::ui_text(language, core::text::open_folders_with_vorna),
            .accept = core::ui_text(language, core::text::use_as_default_file_manager),
            .decline = core::ui_text(language, core::text::not_now)};
}

} // namespace vorna::ui
