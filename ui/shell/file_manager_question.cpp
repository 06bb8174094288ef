#include "ui/shell/file_manager_question.h"

#include <cstdio>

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
