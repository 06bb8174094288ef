#include "core/stores/index_notices.h"
#include "core/search/folder_search.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

TEST(PermissionDeniedMessage, OnlyTheLackOfAPermissionCounts) {
    struct Case {
        const char* message;
        bool refused;
    };
    const Case cases[] = {
        {"/srv/x를 읽을 수 없음: Operation not permitted (os error 1)", true},
        {"OPERATION NOT PERMITTED", true},
        {"listing failed (OS ERROR 1)", true},
        {"Permission denied (os error 13)", false},
        {"No child processes (os error 10)", false},
        {"os error 1", false},
        {"", false},
        {"Operation not\u00a0permitted", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_permission_denied_message(c.message), c.refused) << c.message;
}

TEST(CollectDeniedFolders, CountsEachRefusedFolderOnce) {
    DeniedFoldersByRoot denied;
    denied.set("/x", Strings{"/x/a", "/x/a/deep"});
    denied.set("/y", Strings{"/x/a", "/y/b"});
    EXPECT_EQ(collect_denied_folders(denied.records()), (Strings{"/x/a", "/y/b"}));

    DeniedFoldersByRoot slash;
    slash.set("/x", Strings{"/x/a", "/x/a/"});
    EXPECT_EQ(collect_denied_folders(slash.records()), Strings{"/x/a"});
    EXPECT_TRUE(collect_denied_folders({}).empty());
}

TEST(IndexResultNotification, TellsWhatTheRunAchieved) {
    using enum UiLanguage;
    struct Case {
        std::vector<IndexRunResult> results;
        std::uint64_t failed;
        UiLanguage language;
        std::optional<IndexNotice> notice;
    };
    const Case cases[] = {
        {{}, 0, English, std::nullopt},
        {{{"Docs", 12, 0}}, 0, English,
         IndexNotice{"Vorna indexing finished", "12 files in Docs can now be searched by content."}},
        {{{"Docs", 1, 0}}, 0, Korean, IndexNotice{"Vorna 색인 완료", "Docs의 파일 1개를 이제 내용으로 검색할 수 있습니다."}},
        {{{"", 0, 0}}, 0, German,
         IndexNotice{"Vorna-Indizierung abgeschlossen", "Keine Dateien zum Indizieren in diesem Mac"}},
        {{{"", 7, 0}}, 0, French,
         IndexNotice{"Indexation de Vorna terminée", "7 fichiers de ce Mac peuvent désormais être recherchés par contenu."}},
        {{{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}, 0, Korean, IndexNotice{"Vorna 색인 완료", "폴더 3개에서 파일 0개 색인 완료"}},
        {{{"a", 1000, 2}, {"b", 234, 0}}, 0, English,
         IndexNotice{"Vorna indexing finished", "1234 files indexed in 2 folders Some folders could not be accessed and "
                                                "were skipped. Check the status in Vorna."}},
        {{{"{}", 3, 1}}, 0, German,
         IndexNotice{"Vorna-Indizierung abgeschlossen",
                     "3 Dateien in {} lassen sich jetzt nach Inhalt durchsuchen. Einige Ordner waren nicht zugänglich "
                     "und wurden übersprungen. Prüfen Sie den Status in Vorna."}},
        {{{"a", 5, 3}, {"b", 0, 0}}, 1, French,
         IndexNotice{"Résultat de l'indexation de Vorna",
                     "2 dossiers terminés, 1 en échec. Vérifiez l'état dans Vorna."}},
        {{}, 1, English, IndexNotice{"Vorna indexing result", "0 folders finished, 1 failed. Check the status in Vorna."}},
        {{{"x", 2, 0}}, 4, Korean,
         IndexNotice{"Vorna 색인 결과", "폴더 1개 완료, 4개 실패. Vorna에서 상태를 확인해 주십시오."}},
        {{{"写真", 0, 1}}, 0, Japanese,
         IndexNotice{"Vornaのインデックスが完了しました",
                     "写真にインデックスできるファイルはありません アクセスできずにスキップされたフォルダがあります。"
                     "Vornaで状況を確認してください。"}},
        {{{"x", 1, 0}, {"y", 1, 0}}, 0, Spanish,
         IndexNotice{"Indexación de Vorna terminada", "2 archivos indexados en 2 carpetas"}},
        // A counted noun for one takes its singular (in French zero too).
        {{{"Docs", 1, 0}}, 0, English,
         IndexNotice{"Vorna indexing finished", "1 file in Docs can now be searched by content."}},
        {{{"Docs", 1, 0}}, 0, German,
         IndexNotice{"Vorna-Indizierung abgeschlossen", "1 Datei in Docs lässt sich jetzt nach Inhalt durchsuchen."}},
        {{{"Docs", 1, 0}}, 0, Spanish,
         IndexNotice{"Indexación de Vorna terminada", "Ya se puede buscar por contenido 1 archivo de Docs."}},
        {{{"a", 1, 0}, {"b", 0, 0}}, 0, English, IndexNotice{"Vorna indexing finished", "1 file indexed in 2 folders"}},
        {{{"a", 0, 0}, {"b", 0, 0}}, 0, French,
         IndexNotice{"Indexation de Vorna terminée", "0 fichier indexé dans 2 dossiers"}},
        {{{"x", 2, 0}}, 1, English, IndexNotice{"Vorna indexing result", "1 folder finished, 1 failed. Check the status in Vorna."}},
        {{}, 1, French, IndexNotice{"Résultat de l'indexation de Vorna", "0 dossier terminé, 1 en échec. Vérifiez l'état dans Vorna."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index_result_notification(c.results, c.failed, c.language), c.notice)
            << c.results.size() << " results, " << c.failed << " failed";
}

} // namespace
} // namespace vorna::core
