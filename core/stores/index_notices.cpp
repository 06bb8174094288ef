#include "core/stores/index_notices.h"

#include <array>

#include <fmt/format.h>

#include "core/naming/unicode.h"

namespace vorna::core {

namespace {

using NoticeTexts = std::array<std::string_view, ui_language_count>;

// Each "{}" is filled in text order. In Korean and Japanese the name or the
// folder count comes before the file count; elsewhere the file count leads.
constexpr std::array<bool, ui_language_count> files_lead = {false, true, false, true, true, true};

constexpr NoticeTexts failure_titles = {"Vorna 색인 결과",
                                        "Vorna indexing result",
                                        "Vornaのインデックス結果",
                                        "Resultado de la indexación de Vorna",
                                        "Résultat de l'indexation de Vorna",
                                        "Ergebnis der Vorna-Indizierung"};
// Filled with the number of results, then the number of failures.
constexpr NoticeTexts failure_texts = {
    "폴더 {}개 완료, {}개 실패. Vorna에서 상태를 확인해 주십시오.",
    "{} folders finished, {} failed. Check the status in Vorna.",
    "フォルダ{}個が完了、{}個が失敗しました。Vornaで状況を確認してください。",
    "{} carpetas terminadas, {} con error. Comprueba el estado en Vorna.",
    "{} dossiers terminés, {} en échec. Vérifiez l'état dans Vorna.",
    "{} Ordner abgeschlossen, {} fehlgeschlagen. Prüfen Sie den Status in Vorna."};
constexpr NoticeTexts finished_titles = {"Vorna 색인 완료",
                                         "Vorna indexing finished",
                                         "Vornaのインデックスが完了しました",
                                         "Indexación de Vorna terminada",
                                         "Indexation de Vorna terminée",
                                         "Vorna-Indizierung abgeschlossen"};
constexpr NoticeTexts computer_names = {"이 Mac", "this computer", "このMac", "este Mac", "ce Mac", "diesem Mac"};
constexpr NoticeTexts searchable_texts = {
    "{}의 파일 {}개를 이제 내용으로 검색할 수 있습니다.",
    "{} files in {} can now be searched by content.",
    "{}のファイル{}個を内容で検索できるようになりました。",
    "Ya se pueden buscar por contenido {} archivos de {}.",
    "{} fichiers de {} peuvent désormais être recherchés par contenu.",
    "{} Dateien in {} lassen sich jetzt nach Inhalt durchsuchen."};
constexpr NoticeTexts nothing_texts = {"{}에 색인할 수 있는 파일 없음",
                                       "No files to index in {}",
                                       "{}にインデックスできるファイルはありません",
                                       "No hay archivos que indexar en {}",
                                       "Aucun fichier à indexer dans {}",
                                       "Keine Dateien zum Indizieren in {}"};
constexpr NoticeTexts summary_texts = {"폴더 {}개에서 파일 {}개 색인 완료",
                                       "{} files indexed in {} folders",
                                       "フォルダ{}個でファイル{}個をインデックスしました",
                                       "{} archivos indexados en {} carpetas",
                                       "{} fichiers indexés dans {} dossiers",
                                       "{} Dateien in {} Ordnern indiziert"};
// The same texts where their counted noun stands for one (French: zero or
// one); Korean and Japanese count without a plural.
constexpr NoticeTexts failure_texts_one = {
    "폴더 {}개 완료, {}개 실패. Vorna에서 상태를 확인해 주십시오.",
    "{} folder finished, {} failed. Check the status in Vorna.",
    "フォルダ{}個が完了、{}個が失敗しました。Vornaで状況を確認してください。",
    "{} carpeta terminada, {} con error. Comprueba el estado en Vorna.",
    "{} dossier terminé, {} en échec. Vérifiez l'état dans Vorna.",
    "{} Ordner abgeschlossen, {} fehlgeschlagen. Prüfen Sie den Status in Vorna."};
constexpr NoticeTexts searchable_texts_one = {
    "{}의 파일 {}개를 이제 내용으로 검색할 수 있습니다.",
    "{} file in {} can now be searched by content.",
    "{}のファイル{}個を内容で検索できるようになりました。",
    "Ya se puede buscar por contenido {} archivo de {}.",
    "{} fichier de {} peut désormais être recherché par contenu.",
    "{} Datei in {} lässt sich jetzt nach Inhalt durchsuchen."};
constexpr NoticeTexts summary_texts_one = {"폴더 {}개에서 파일 {}개 색인 완료",
                                           "{} file indexed in {} folders",
                                           "フォルダ{}個でファイル{}個をインデックスしました",
                                           "{} archivo indexado en {} carpetas",
                                           "{} fichier indexé dans {} dossiers",
                                           "{} Datei in {} Ordnern indiziert"};
constexpr NoticeTexts skipped_sentences = {
    " 접근할 수 없어 건너뛴 폴더가 있습니다. Vorna에서 상태를 확인해 주십시오.",
    " Some folders could not be accessed and were skipped. Check the status in Vorna.",
    " アクセスできずにスキップされたフォルダがあります。Vornaで状況を確認してください。",
    " Algunas carpetas no se pudieron abrir y se omitieron. Comprueba el estado en Vorna.",
    " Certains dossiers n'ont pas pu être ouverts et ont été ignorés. Vérifiez l'état dans Vorna.",
    " Einige Ordner waren nicht zugänglich und wurden übersprungen. Prüfen Sie den Status in Vorna."};

// Whether a counted noun takes its form for one in the language.
bool counts_as_one(std::size_t lang, std::uint64_t n) {
    return static_cast<UiLanguage>(lang) == UiLanguage::French ? n <= 1 : n == 1;
}
const NoticeTexts& counted(const NoticeTexts& other, const NoticeTexts& one, std::size_t lang, std::uint64_t n) {
    return counts_as_one(lang, n) ? one : other;
}

// The template's holes are filled here only, with our own constant texts as
// formats; names from the disk are arguments, so their braces stay as they are.
template <class A, class B> std::string fill_two(std::string_view text, const A& first, const B& second) {
    return fmt::format(fmt::runtime(text), first, second);
}

} // namespace

std::vector<std::string> collect_denied_folders(std::span<const DeniedFolders> records) {
    std::vector<std::string> all;
    for (const auto& record : records) all.insert(all.end(), record.folders.begin(), record.folders.end());
    return distinct_path_set(all);
}

std::optional<IndexNotice> index_result_notification(std::span<const IndexRunResult> results, std::uint64_t failed,
                                                     UiLanguage language) {
    if (results.empty() && failed == 0) return std::nullopt;
    const auto lang = static_cast<std::size_t>(language);
    std::uint64_t files = 0;
    std::uint64_t skipped = 0;
    for (const auto& result : results) {
        files += result.files;
        skipped += result.skipped;
    }
    const std::uint64_t count = results.size();
    if (failed > 0) {
        return IndexNotice{std::string(failure_titles.at(lang)),
                           fill_two(counted(failure_texts, failure_texts_one, lang, count).at(lang), count, failed)};
    }

    std::string body;
    if (count == 1) {
        const std::string_view name = results[0].name.empty() ? computer_names.at(lang) : results[0].name;
        if (files == 0) {
            body = fmt::format(fmt::runtime(nothing_texts.at(lang)), name);
        } else {
            const std::string_view text = counted(searchable_texts, searchable_texts_one, lang, files).at(lang);
            body = files_lead.at(lang) ? fill_two(text, files, name) : fill_two(text, name, files);
        }
    } else {
        const std::string_view text = counted(summary_texts, summary_texts_one, lang, files).at(lang);
        body = files_lead.at(lang) ? fill_two(text, files, count) : fill_two(text, count, files);
    }
    if (skipped > 0) body += skipped_sentences.at(lang);
    return IndexNotice{std::string(finished_titles.at(lang)), std::move(body)};
}

} // namespace vorna::core
