#include "core/update/update_texts.h"

#include <array>
#include <cstddef>

#include "core/text/placeholders.h"

namespace vorna::core {

namespace {

enum class Line : std::uint8_t {
    title_required,
    title_announce,
    title_plain,
    versions_current,
    versions_new,
    status_unavailable,
    status_idle,
    status_checking,
    status_up_to_date,
    status_available,
    status_unsupported,
    status_check_failed,
    status_downloading,
    status_download_failed,
    status_ready,
    status_start_failed,
    status_installing,
    detail_policy,
    detail_installed,
    detail_rolled_back,
    detail_restore_failed,
    detail_kept,
    kept_words,
    primary_check_again,
    primary_check,
    primary_install_restart,
    dismiss_quit,
    dismiss_close,
    dismiss_later,
    required_note,
    download_page,
    dismiss_cancel,
    primary_download,
    count,
};

constexpr std::array<std::array<std::string_view, ui_language_count>, static_cast<std::size_t>(Line::count)> lines = {{
    {"업데이트 필요", "Update Required", "アップデートが必要です", "Actualización necesaria", "Mise à jour requise", "Update erforderlich"}, // title_required
    {"새 업데이트가 있습니다", "A New Update Is Available", "新しいアップデートがあります", "Hay una actualización nueva", "Une nouvelle mise à jour est disponible", "Ein neues Update ist verfügbar"}, // title_announce
    {"Vorna 업데이트", "Vorna Update", "Vornaアップデート", "Actualización de Vorna", "Mise à jour de Vorna", "Vorna-Update"}, // title_plain
    {"현재 버전 {v}", "Current version {v}", "現在のバージョン {v}", "Versión actual {v}", "Version actuelle {v}", "Aktuelle Version {v}"}, // versions_current
    {"새 버전 {v}", "New version {v}", "新しいバージョン {v}", "Versión nueva {v}", "Nouvelle version {v}", "Neue Version {v}"}, // versions_new
    {"이 빌드의 업데이트 피드 미설정", "Update feed unavailable for this build", "このビルドではアップデートフィードが未設定です", "Canal de actualizaciones no disponible para esta compilación", "Flux de mises à jour indisponible pour cette version", "Update-Feed für diesen Build nicht verfügbar"}, // status_unavailable
    {"업데이트 확인 대기", "Ready to check for updates", "アップデートの確認待ち", "Listo para buscar actualizaciones", "Prêt à rechercher des mises à jour", "Bereit zur Update-Suche"}, // status_idle
    {"업데이트 확인 중", "Checking for updates", "アップデートを確認中", "Buscando actualizaciones", "Recherche de mises à jour", "Suche nach Updates"}, // status_checking
    {"최신 버전 사용 중", "Vorna is up to date", "最新バージョンを使用中です", "Vorna está actualizado", "Vorna est à jour", "Vorna ist auf dem neuesten Stand"}, // status_up_to_date
    {"Vorna {v} 업데이트 사용 가능", "Vorna {v} update available", "Vorna {v}のアップデートがあります", "Actualización de Vorna {v} disponible", "Mise à jour de Vorna {v} disponible", "Vorna-Update {v} verfügbar"}, // status_available
    {"이 업데이트 피드에서 지원되는 버전을 찾지 못했습니다. Vorna 다운로드 페이지에서 설치하십시오.", "A supported update is not available in this update feed. Open Vorna downloads to install it.", "このアップデートフィードでは、対応するバージョンが見つかりませんでした。Vornaのダウンロードページからインストールしてください。", "No hay una actualización compatible en este canal de actualizaciones. Abre las descargas de Vorna para instalarla.", "Aucune mise à jour compatible n'est disponible dans ce flux de mises à jour. Ouvrez les téléchargements de Vorna pour l'installer.", "In diesem Update-Feed ist keine unterstützte Version verfügbar. Öffnen Sie die Vorna-Downloads, um sie zu installieren."}, // status_unsupported
    {"업데이트를 확인하지 못했습니다. 잠시 후 다시 시도하십시오.", "Could not check for updates. Try again.", "アップデートを確認できませんでした。しばらくしてからもう一度お試しください。", "No se han podido buscar actualizaciones. Inténtalo de nuevo.", "La recherche de mises à jour a échoué. Réessayez.", "Die Suche nach Updates ist fehlgeschlagen. Versuchen Sie es erneut."}, // status_check_failed
    {"업데이트 다운로드 및 검증 중", "Downloading and verifying update", "アップデートをダウンロードして検証中", "Descargando y verificando la actualización", "Téléchargement et vérification de la mise à jour", "Update wird geladen und überprüft"}, // status_downloading
    {"업데이트를 다운로드하거나 검증하지 못했습니다. 잠시 후 다시 시도하십시오.", "Could not download or verify the update. Try again.", "アップデートをダウンロードまたは検証できませんでした。しばらくしてからもう一度お試しください。", "No se ha podido descargar o verificar la actualización. Inténtalo de nuevo.", "Le téléchargement ou la vérification de la mise à jour a échoué. Réessayez.", "Das Update konnte nicht geladen oder überprüft werden. Versuchen Sie es erneut."}, // status_download_failed
    {"설치 준비 완료", "Ready to install", "インストールの準備ができました", "Listo para instalar", "Prêt à installer", "Bereit zur Installation"}, // status_ready
    {"설치를 시작하지 못했습니다. 다시 시도하십시오.", "Could not start the installation. Try again.", "インストールを開始できませんでした。もう一度お試しください。", "No se ha podido iniciar la instalación. Inténtalo de nuevo.", "Le démarrage de l'installation a échoué. Réessayez.", "Die Installation konnte nicht gestartet werden. Versuchen Sie es erneut."}, // status_start_failed
    {"업데이트 설치 중", "Installing update", "アップデートをインストール中", "Instalando la actualización", "Installation de la mise à jour", "Update wird installiert"}, // status_installing
    {"업데이트 정책을 확인하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도하십시오.", "Could not check the update policy. Check your internet connection and try again.", "アップデートのポリシーを確認できませんでした。インターネット接続を確認して、もう一度お試しください。", "No se ha podido comprobar la política de actualizaciones. Comprueba tu conexión a internet e inténtalo de nuevo.", "La vérification de la politique de mise à jour a échoué. Vérifiez votre connexion à Internet et réessayez.", "Die Update-Richtlinie konnte nicht geprüft werden. Prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut."}, // detail_policy
    {"Vorna {v} 설치 완료", "Vorna {v} installed", "Vorna {v}のインストールが完了しました", "Vorna {v} instalado", "Vorna {v} installé", "Vorna {v} installiert"}, // detail_installed
    {"설치에 실패해 이전 버전을 복원했습니다.", "Installation failed. The previous version was restored.", "インストールに失敗したため、以前のバージョンを復元しました。", "La instalación ha fallado. Se ha restaurado la versión anterior.", "L'installation a échoué. La version précédente a été restaurée.", "Die Installation ist fehlgeschlagen. Die vorherige Version wurde wiederhergestellt."}, // detail_rolled_back
    {"설치에 실패했습니다. 원본 앱 복구가 필요합니다.", "Installation failed. The original app needs recovery.", "インストールに失敗しました。元のアプリの復旧が必要です。", "La instalación ha fallado. Hay que recuperar la app original.", "L'installation a échoué. L'app d'origine doit être récupérée.", "Die Installation ist fehlgeschlagen. Die ursprüngliche App muss wiederhergestellt werden."}, // detail_restore_failed
    {"이전 설치에서 보존한 파일이 쌓였습니다({v}). 설치 폴더 옆 .<이름>.user-files 폴더를 확인하고 필요 없는 파일은 직접 지우십시오.", "Files kept from earlier installs are piling up ({v}). Check the .<name>.user-files folder next to the installation and delete what you no longer need.", "以前のインストールで保持したファイルが増えています({v})。インストール先の隣にある.<名前>.user-filesフォルダを確認し、不要なファイルは手動で削除してください。", "Se están acumulando archivos conservados de instalaciones anteriores ({v}). Revisa la carpeta .<nombre>.user-files junto a la instalación y elimina lo que ya no necesites.", "Les fichiers conservés lors des installations précédentes s'accumulent ({v}). Consultez le dossier .<nom>.user-files situé à côté de l'installation et supprimez ce dont vous n'avez plus besoin.", "Aus früheren Installationen übernommene Dateien häufen sich an ({v}). Prüfen Sie den Ordner .<Name>.user-files neben der Installation und löschen Sie, was Sie nicht mehr benötigen."}, // detail_kept
    {"개, ", " files, ", "個、", " archivos, ", " fichiers, ", " Dateien, "}, // kept_words
    {"다시 확인", "Check Again", "再確認", "Comprobar de nuevo", "Vérifier à nouveau", "Erneut prüfen"}, // primary_check_again
    {"업데이트 확인", "Check for Updates", "アップデートを確認", "Buscar actualizaciones", "Rechercher des mises à jour", "Nach Updates suchen"}, // primary_check
    {"설치 및 재시작", "Install and Restart", "インストールして再起動", "Instalar y reiniciar", "Installer et redémarrer", "Installieren und neu starten"}, // primary_install_restart
    {"종료", "Quit", "終了", "Salir", "Quitter", "Beenden"}, // dismiss_quit
    {"닫기", "Close", "閉じる", "Cerrar", "Fermer", "Schließen"}, // dismiss_close
    {"나중에", "Later", "あとで", "Más tarde", "Plus tard", "Später"}, // dismiss_later
    {"계속 사용하려면 Vorna를 최신 버전으로 업데이트하십시오.", "Update Vorna to the latest version to keep using it.", "使用を続けるには、Vornaを最新バージョンにアップデートしてください。", "Actualiza Vorna a la última versión para seguir usándolo.", "Mettez Vorna à jour vers la dernière version pour continuer à l'utiliser.", "Aktualisieren Sie Vorna auf die neueste Version, um es weiter zu verwenden."}, // required_note
    {"Vorna 다운로드 페이지 열기", "Open Vorna Downloads", "Vornaのダウンロードページを開く", "Abrir las descargas de Vorna", "Ouvrir les téléchargements de Vorna", "Vorna-Downloads öffnen"}, // download_page
    {"취소", "Cancel", "キャンセル", "Cancelar", "Annuler", "Abbrechen"}, // dismiss_cancel
    {"업데이트 다운로드", "Download Update", "アップデートをダウンロード", "Descargar actualización", "Télécharger la mise à jour", "Update herunterladen"}, // primary_download
}};

std::string_view line(Line which, UiLanguage language) {
    return lines[static_cast<std::size_t>(which)][static_cast<std::size_t>(language)];
}

std::string filled(Line which, UiLanguage language, std::string_view value) {
    return fill_placeholders(line(which, language), {{"v", value}});
}

std::optional<std::string> phase_status(const UpdateSnapshot& snapshot, UiLanguage language) {
    using Kind = UpdatePhase::Kind;
    switch (snapshot.phase.kind) {
    case Kind::Unavailable: return std::string(line(Line::status_unavailable, language));
    case Kind::Idle: return std::string(line(Line::status_idle, language));
    case Kind::Checking: return std::string(line(Line::status_checking, language));
    case Kind::UpToDate: return std::string(line(Line::status_up_to_date, language));
    case Kind::Available:
        if (!snapshot.candidate) return std::nullopt;
        return filled(Line::status_available, language, snapshot.candidate->version);
    case Kind::Unsupported: return std::string(line(Line::status_unsupported, language));
    case Kind::CheckFailed: return std::string(line(Line::status_check_failed, language));
    case Kind::Downloading: return std::string(line(Line::status_downloading, language));
    case Kind::DownloadFailed: return std::string(line(Line::status_download_failed, language));
    case Kind::ReadyToInstall:
        return std::string(line(snapshot.install_start_failed ? Line::status_start_failed : Line::status_ready, language));
    case Kind::Installing: return std::string(line(Line::status_installing, language));
    }
    return std::nullopt;
}

std::optional<std::string> detail_text(const UpdateSnapshot& snapshot, bool required, UiLanguage language) {
    if (required && snapshot.policy.attempted && !snapshot.policy.fresh)
        return std::string(line(Line::detail_policy, language));
    std::optional<std::string> result;
    if (snapshot.last_result) {
        switch (snapshot.last_result->phase) {
        case UpdateResultPhase::installed:
            result = filled(Line::detail_installed, language, snapshot.last_result->version);
            break;
        case UpdateResultPhase::rolledBack: result = std::string(line(Line::detail_rolled_back, language)); break;
        case UpdateResultPhase::restoreFailed: result = std::string(line(Line::detail_restore_failed, language)); break;
        }
    }
    std::optional<std::string> kept;
    if (snapshot.kept) kept = filled(Line::detail_kept, language, kept_summary(*snapshot.kept, language));
    if (result && kept) return *result + "\n" + *kept;
    return result ? result : kept;
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

} // namespace

std::string_view update_window_title(UiLanguage language) { return line(Line::title_plain, language); }

std::string kept_summary(const KeptRecord& kept, UiLanguage language) {
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    const std::uint64_t whole = kept.bytes / mib + (kept.bytes % mib >= mib / 2 ? 1 : 0);
    return std::to_string(kept.files) + std::string(line(Line::kept_words, language)) + std::to_string(whole) + " MiB";
}

UpdateWindowTexts update_status_texts(const UpdateSnapshot& snapshot, std::string_view current_version, bool announce,
                                      UiLanguage language) {
    using Kind = UpdatePhase::Kind;
    UpdateWindowTexts texts;
    texts.required = update_required(snapshot.policy);
    texts.title = std::string(line(texts.required ? Line::title_required
                                   : announce     ? Line::title_announce
                                                  : Line::title_plain,
                                   language));
    texts.versions = filled(Line::versions_current, language, current_version);
    if (snapshot.candidate) texts.versions += ", " + filled(Line::versions_new, language, snapshot.candidate->version);
    texts.status = phase_status(snapshot, language);
    texts.detail = detail_text(snapshot, texts.required, language);
    if (texts.required) texts.required_note = std::string(line(Line::required_note, language));
    if (snapshot.notes && !blank(*snapshot.notes)) texts.notes = snapshot.notes;

    const auto primary = [&](Line label, bool enabled, std::uint8_t action) {
        texts.primary_label = std::string(line(label, language));
        texts.primary_enabled = enabled;
        texts.primary_action = action;
    };
    bool dismiss_enabled = true;
    bool later = false;
    bool cancel = false;
    switch (snapshot.phase.kind) {
    case Kind::Unavailable: break;
    case Kind::Idle: primary(Line::primary_check, true, primary_action_check); break;
    case Kind::Checking: primary(Line::primary_check, false, primary_action_check); break;
    case Kind::UpToDate:
        if (texts.required) primary(Line::primary_check_again, true, primary_action_check);
        break;
    case Kind::Available:
    case Kind::DownloadFailed: primary(Line::primary_download, true, primary_action_download); break;
    case Kind::Unsupported:
    case Kind::CheckFailed: primary(Line::primary_check_again, true, primary_action_check); break;
    case Kind::Downloading:
        primary(Line::primary_download, false, primary_action_download);
        cancel = true;
        break;
    case Kind::ReadyToInstall:
        primary(Line::primary_install_restart, true, primary_action_install);
        later = announce;
        break;
    case Kind::Installing:
        primary(Line::primary_install_restart, false, primary_action_install);
        dismiss_enabled = false;
        break;
    }
    if (texts.required) {
        texts.dismiss_label = std::string(line(Line::dismiss_quit, language));
        texts.dismiss_enabled = snapshot.phase.kind != Kind::Installing;
        texts.dismiss_action = dismiss_action_quit;
        texts.download_page_label = std::string(line(Line::download_page, language));
    } else if (cancel) {
        texts.dismiss_label = std::string(line(Line::dismiss_cancel, language));
        texts.dismiss_action = dismiss_action_cancel;
    } else {
        texts.dismiss_label = std::string(line(later ? Line::dismiss_later : Line::dismiss_close, language));
        texts.dismiss_enabled = dismiss_enabled;
        texts.dismiss_action = later ? dismiss_action_later : dismiss_action_close;
    }
    texts.show_progress = snapshot.phase.kind == Kind::Downloading;
    texts.progress_percent = snapshot.phase.percent;
    return texts;
}

} // namespace vorna::core
