#include "ui/shell/file_manager_question.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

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

constexpr FileManagerFailureText failure_texts[] = {
    {"기본 파일 관리자", "기본 파일 관리자 설정을 바꾸지 못했습니다."},
    {"Default file manager", "The default file manager setting could not be changed."},
    {"デフォルトのファイルマネージャ", "デフォルトのファイルマネージャの設定を変更できませんでした。"},
    {"Gestor de archivos predeterminado", "No se ha podido cambiar el gestor de archivos predeterminado."},
    {"Gestionnaire de fichiers par défaut", "Le gestionnaire de fichiers par défaut n'a pas pu être modifié."},
    {"Standard-Dateimanager", "Der Standard-Dateimanager konnte nicht geändert werden."},
};

constexpr FileManagerQuestionText question_texts[] = {
    {"기본 파일 관리자", "폴더를 열 때 Vorna 탐색기를 쓸까요?", "기본으로 쓰기", "나중에"},
    {"Default file manager", "Open folders with Vorna Explorer?", "Use as Default", "Not Now"},
    {"デフォルトのファイルマネージャ", "フォルダを Vorna エクスプローラで開きますか?", "デフォルトにする", "後で"},
    {"Gestor de archivos predeterminado", "¿Abrir las carpetas con Vorna Explorer?", "Usar como predeterminado",
     "Ahora no"},
    {"Gestionnaire de fichiers par défaut", "Ouvrir les dossiers avec Vorna Explorer ?", "Utiliser par défaut",
     "Plus tard"},
    {"Standard-Dateimanager", "Ordner mit Vorna Explorer öffnen?", "Als Standard verwenden", "Später"},
};

std::atomic<bool> in_force{false};

std::size_t language_slot(core::UiLanguage language) {
    return std::min<std::size_t>(static_cast<std::size_t>(language), std::size(failure_texts) - 1);
}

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
    return failure_texts[language_slot(language)];
}

FileManagerQuestionText file_manager_question_text(core::UiLanguage language) {
    return question_texts[language_slot(language)];
}

} // namespace vorna::ui
