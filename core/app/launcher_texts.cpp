#include "core/app/launcher_texts.h"

#include <array>

namespace vorna::core {
namespace {

// One id in the six languages, in UiLanguage order: ko, en, ja, es, fr, de.
using LauncherRow = std::array<std::string_view, ui_language_count>;

constexpr std::array<LauncherRow, launcher_text_count> launcher_rows{{
    /* 0 */ {"이름 검색", "Name Search", "名前検索", "Búsqueda por nombre", "Recherche par nom", "Namenssuche"},
    /* 1 */
    {"내용 검색", "Content Search", "内容検索", "Búsqueda por contenido", "Recherche par contenu", "Inhaltssuche"},
    /* 2 */
    {"앱이나 파일 이름, 또는 계산식", "App or file name, or a calculation", "アプリやファイルの名前、または計算式",
     "Nombre de app o archivo, o un cálculo", "Nom d'app ou de fichier, ou un calcul",
     "App- oder Dateiname oder eine Rechnung"},
    /* 3 */
    {"기억나는 내용, 장면이나 소리", "Something you remember, a scene or a sound", "覚えている内容、場面や音",
     "Algo que recuerdes, una escena o un sonido", "Un souvenir, une scène ou un son",
     "Etwas, woran Sie sich erinnern, eine Szene oder ein Klang"},
    /* 4 */
    {"최근 검색", "Recent Searches", "最近の検索", "Búsquedas recientes", "Recherches récentes", "Letzte Suchen"},
    /* 5 */ {"제안", "Suggestions", "候補", "Sugerencias", "Suggestions", "Vorschläge"},
    /* 6 */ {"예시", "Examples", "例", "Ejemplos", "Exemples", "Beispiele"},
    /* 7 */ {"웹 검색", "Web Search", "Web検索", "Búsqueda web", "Recherche web", "Websuche"},
    /* 8 */ {"앱", "Apps", "アプリ", "Apps", "Apps", "Apps"},
    /* 9 */ {"이름", "Names", "名前", "Nombres", "Noms", "Namen"},
    /* 10 */ {"동영상", "Videos", "動画", "Vídeos", "Vidéos", "Videos"},
    /* 11 */ {"문서", "Documents", "書類", "Documentos", "Documents", "Dokumente"},
    /* 12 */ {"이미지", "Images", "イメージ", "Imágenes", "Images", "Bilder"},
    /* 13 */ {"오디오", "Audio", "オーディオ", "Audio", "Audio", "Audio"},
    /* 14 */ {"응용 프로그램", "Application", "アプリケーション", "Aplicación", "Application", "Programm"},
    /* 15 */ {"검색", "Search", "検索", "Buscar", "Rechercher", "Suchen"},
    /* 16 */ {"계산기", "Calculator", "計算機", "Calculadora", "Calculatrice", "Rechner"},
    /* 17 */ {"웹 검색", "Web Search", "Web検索", "Búsqueda web", "Recherche web", "Websuche"},
    /* 18 */ {"웹 주소", "Web Address", "Webアドレス", "Dirección web", "Adresse web", "Webadresse"},
    /* 19 */ {"폴더", "Folder", "フォルダ", "Carpeta", "Dossier", "Ordner"},
    /* 20 */ {"파일", "File", "ファイル", "Archivo", "Fichier", "Datei"},
    /* 21 */ {"열기", "Open", "開く", "Abrir", "Ouvrir", "Öffnen"},
    /* 22 */
    {"폴더에서 보기", "Show in Folder", "フォルダで表示", "Mostrar en la carpeta", "Afficher dans le dossier",
     "Im Ordner zeigen"},
    /* 23 */
    {"Vorna에서 보기", "Show in Vorna", "Vornaで表示", "Mostrar en Vorna", "Afficher dans Vorna", "In Vorna zeigen"},
    /* 24 */ {"검색", "Search", "検索", "Buscar", "Rechercher", "Suchen"},
    /* 25 */
    {"결과 복사", "Copy Result", "結果をコピー", "Copiar resultado", "Copier le résultat", "Ergebnis kopieren"},
    /* 26 */
    {"웹에서 검색", "Search the Web", "Webで検索", "Buscar en la web", "Rechercher sur le web", "Im Web suchen"},
    /* 27 */
    {"브라우저에서 열기", "Open in Browser", "ブラウザで開く", "Abrir en el navegador", "Ouvrir dans le navigateur",
     "Im Browser öffnen"},
    /* 28 */ {"탭 전환", "Switch Tab", "タブを切り替え", "Cambiar de pestaña", "Changer d'onglet", "Tab wechseln"},
    /* 29 */
    {"결과로 계속", "Continue with Result", "結果で続ける", "Continuar con el resultado", "Continuer avec le résultat",
     "Mit dem Ergebnis fortfahren"},
    /* 30 */ {"닫기", "Close", "閉じる", "Cerrar", "Fermer", "Schließen"},
    /* 31 */ {"검색 중", "Searching", "検索中", "Buscando", "Recherche en cours", "Suche läuft"},
    /* 32 */
    {"입력하여 검색", "Type to Search", "入力して検索", "Escribe para buscar", "Tapez pour rechercher",
     "Zum Suchen tippen"},
    /* 33 */
    {"앱이나 파일의 이름을 입력하세요.", "Enter the name of an app or a file.",
     "アプリまたはファイルの名前を入力してください。", "Introduce el nombre de una app o de un archivo.",
     "Saisissez le nom d'une app ou d'un fichier.", "Geben Sie den Namen einer App oder Datei ein."},
    /* 34 */
    {"앱을 찾지 못했습니다.", "No apps found.", "アプリが見つかりません。", "No se encontraron apps.",
     "Aucune app trouvée.", "Keine Apps gefunden."},
    /* 35 */
    {"파일을 찾지 못했습니다.", "No files found.", "ファイルが見つかりません。", "No se encontraron archivos.",
     "Aucun fichier trouvé.", "Keine Dateien gefunden."},
    /* 36 */
    {"다른 단어나 다른 종류로 찾아 보세요.", "Try other words or another kind.", "別の言葉か別の種類で試してください。",
     "Prueba con otras palabras u otro tipo.", "Essayez d'autres mots ou un autre type.",
     "Versuchen Sie andere Wörter oder eine andere Art."},
    /* 37 */
    {"내용 검색을 사용할 수 없음", "Content Search Unavailable", "内容検索は使用できません",
     "Búsqueda por contenido no disponible", "Recherche par contenu indisponible", "Inhaltssuche nicht verfügbar"},
    /* 38 */
    {"이 환경에서는 내용 색인을 지원하지 않습니다.", "The content index is not supported here.",
     "この環境では内容インデックスに対応していません。", "El índice de contenido no es compatible aquí.",
     "L'index du contenu n'est pas pris en charge ici.", "Der Inhaltsindex wird hier nicht unterstützt."},
    /* 39 */
    {"열 수 없습니다.", "Could not open it.", "開けませんでした。", "No se pudo abrir.", "Impossible de l'ouvrir.",
     "Konnte nicht geöffnet werden."},
    /* 40 */
    {"사용 기록을 저장하지 못했습니다. 다시 시도합니다.", "Could not save the usage history. Trying again.",
     "使用履歴を保存できませんでした。再試行します。", "No se pudo guardar el historial de uso. Reintentando.",
     "Impossible d'enregistrer l'historique d'utilisation. Nouvelle tentative.",
     "Der Nutzungsverlauf konnte nicht gespeichert werden. Neuer Versuch."},
    /* 41 */ {"검색", "Search", "検索", "Buscar", "Rechercher", "Suchen"},
    /* 42 */ {"검색 범위", "Search Scope", "検索範囲", "Ámbito de búsqueda", "Portée de la recherche", "Suchbereich"},
    /* 43 */ {"결과", "Results", "結果", "Resultados", "Résultats", "Ergebnisse"},
    /* 44 */
    {"최근 검색 삭제", "Remove Recent Search", "最近の検索を削除", "Quitar búsqueda reciente",
     "Supprimer la recherche récente", "Letzte Suche entfernen"},
    /* 45 */
    {"추천 앱 숨기기", "Hide Suggested App", "おすすめのアプリを隠す", "Ocultar app sugerida", "Masquer l'app suggérée",
     "Vorgeschlagene App ausblenden"},
    /* 46 */ {"Vorna 열기", "Open Vorna", "Vornaを開く", "Abrir Vorna", "Ouvrir Vorna", "Vorna öffnen"},
    /* 47 */ {"전역 검색", "Global Search", "グローバル検索", "Búsqueda global", "Recherche globale", "Globale Suche"},
    /* 48 */ {"설정", "Settings", "設定", "Ajustes", "Réglages", "Einstellungen"},
    /* 49 */
    {"업데이트 확인", "Check for Updates", "アップデートを確認", "Buscar actualizaciones",
     "Rechercher des mises à jour", "Nach Updates suchen"},
    /* 50 */ {"Vorna 종료", "Quit Vorna", "Vornaを終了", "Salir de Vorna", "Quitter Vorna", "Vorna beenden"},
    /* 51 */
    {"바닷가 숙소 예약", "beach house booking", "海辺の宿の予約", "reserva casa de playa",
     "réservation maison de plage", "Buchung Strandhaus"},
    /* 52 */
    {"공급업체 견적서 kind:pdf", "supplier quote kind:pdf", "仕入先 見積書 kind:pdf", "presupuesto proveedor kind:pdf",
     "devis fournisseur kind:pdf", "Angebot Lieferant kind:pdf"},
    /* 53 */ {"빠른 링크", "Quick Links", "クイックリンク", "Enlaces rápidos", "Liens rapides", "Schnelllinks"},
    /* 54 */ {"명령", "Commands", "コマンド", "Comandos", "Commandes", "Befehle"},
    /* 55 */ {"빠른 링크", "Quick Link", "クイックリンク", "Enlace rápido", "Lien rapide", "Schnelllink"},
    /* 56 */ {"Vorna 명령", "Vorna Command", "Vornaコマンド", "Comando de Vorna", "Commande Vorna", "Vorna-Befehl"},
    /* 57 */ {"실행", "Run", "実行", "Ejecutar", "Exécuter", "Ausführen"},
    /* 58 */
    {"빠른 링크로 저장", "Save as Quick Link", "クイックリンクとして保存", "Guardar como enlace rápido",
     "Enregistrer comme lien rapide", "Als Schnelllink sichern"},
    /* 59 */
    {"Vorna 설정 열기", "Open Vorna Settings", "Vornaの設定を開く", "Abrir los ajustes de Vorna",
     "Ouvrir les réglages de Vorna", "Vorna-Einstellungen öffnen"},
    /* 60 */
    {"본문 색인 설정", "Content Index Settings", "内容インデックスの設定", "Ajustes del índice de contenido",
     "Réglages de l'index du contenu", "Einstellungen des Inhaltsindex"},
    /* 61 */
    {"빠른 링크 관리", "Manage Quick Links", "クイックリンクを管理", "Gestionar enlaces rápidos",
     "Gérer les liens rapides", "Schnelllinks verwalten"},
    /* 62 */
    {"빠른 링크의 이름을 입력하세요.", "Enter a name for the quick link.", "クイックリンクの名前を入力してください。",
     "Introduce un nombre para el enlace rápido.", "Saisissez un nom pour le lien rapide.",
     "Geben Sie einen Namen für den Schnelllink ein."},
    /* 63 */
    {"http 또는 https 웹 주소나 절대 파일 경로를 입력하세요.",
     "Enter an http or https web address or an absolute file path.",
     "http または https の Web アドレスか、ファイルの絶対パスを入力してください。",
     "Introduce una dirección web http o https o una ruta de archivo absoluta.",
     "Saisissez une adresse web http ou https ou un chemin de fichier absolu.",
     "Geben Sie eine http- oder https-Webadresse oder einen absoluten Dateipfad ein."},
    /* 64 */
    {"사용할 수 있는 변수는 {argument}, {clipboard}, {selection}입니다.",
     "The supported variables are {argument}, {clipboard} and {selection}.",
     "使用できる変数は {argument}、{clipboard}、{selection} です。",
     "Las variables admitidas son {argument}, {clipboard} y {selection}.",
     "Les variables prises en charge sont {argument}, {clipboard} et {selection}.",
     "Unterstützte Variablen sind {argument}, {clipboard} und {selection}."},
    /* 65 */
    {"파일과 폴더 경로에는 변수를 쓸 수 없습니다.", "File and folder paths cannot contain variables.",
     "ファイルやフォルダのパスには変数を使えません。", "Las rutas de archivos y carpetas no pueden contener variables.",
     "Les chemins de fichiers et de dossiers ne peuvent pas contenir de variables.",
     "Datei- und Ordnerpfade dürfen keine Variablen enthalten."},
    /* 66 */
    {"열 때 사용할 앱을 다시 선택하세요.", "Choose the app to open it with again.",
     "開くアプリをもう一度選んでください。", "Vuelve a elegir la app con la que abrirlo.",
     "Choisissez de nouveau l'app avec laquelle l'ouvrir.", "Wählen Sie die App zum Öffnen erneut."},
    /* 67 */
    {"빠른 링크를 열 수 없습니다.", "Could not open the quick link.", "クイックリンクを開けませんでした。",
     "No se pudo abrir el enlace rápido.", "Impossible d'ouvrir le lien rapide.",
     "Der Schnelllink konnte nicht geöffnet werden."},
    /* 68 */
    {"링크에 넣을 텍스트를 입력하세요.", "Enter the text to put in the link.",
     "リンクに入れるテキストを入力してください。", "Introduce el texto que irá en el enlace.",
     "Saisissez le texte à insérer dans le lien.", "Geben Sie den Text für den Link ein."},
    /* 69 */
    {"검색어 또는 값", "Search terms or a value", "検索語または値", "Términos de búsqueda o un valor",
     "Termes de recherche ou une valeur", "Suchbegriffe oder ein Wert"},
    /* 70 */ {"취소", "Cancel", "キャンセル", "Cancelar", "Annuler", "Abbrechen"},
    /* 71 */ {"열기", "Open", "開く", "Abrir", "Ouvrir", "Öffnen"},
    /* 72 */
    {"색인된 폴더 없음", "No Indexed Folders", "インデックス済みのフォルダなし", "No hay carpetas indexadas",
     "Aucun dossier indexé", "Keine indizierten Ordner"},
    /* 73 */
    {"본문 색인 설정에서 검색할 폴더를 추가하세요.", "Add a folder to search in the content index settings.",
     "内容インデックスの設定で検索するフォルダを追加してください。",
     "Añade una carpeta para buscar en los ajustes del índice de contenido.",
     "Ajoutez un dossier à rechercher dans les réglages de l'index du contenu.",
     "Fügen Sie in den Einstellungen des Inhaltsindex einen Ordner zum Durchsuchen hinzu."},
    /* 74 */
    {"일치하는 내용을 찾지 못했습니다.", "No matching content found.", "一致する内容が見つかりません。",
     "No se encontró contenido coincidente.", "Aucun contenu correspondant trouvé.",
     "Keine passenden Inhalte gefunden."},
    /* 75 */
    {"다른 단어로 찾아 보거나 색인이 끝날 때까지 기다려 주세요.", "Try other words or wait for indexing to finish.",
     "別の言葉で試すか、インデックス作成の完了をお待ちください。",
     "Prueba con otras palabras o espera a que termine la indexación.",
     "Essayez d'autres mots ou attendez la fin de l'indexation.",
     "Versuchen Sie andere Wörter oder warten Sie, bis die Indizierung abgeschlossen ist."},
    /* 76 */
    {"선택한 항목 없음", "Nothing Selected", "何も選択されていません", "Nada seleccionado", "Aucune sélection",
     "Nichts ausgewählt"},
    /* 77 */
    {"파일을 찾을 수 없습니다.", "The file could not be found.", "ファイルが見つかりませんでした。",
     "No se encontró el archivo.", "Le fichier est introuvable.", "Die Datei wurde nicht gefunden."},
    /* 78 */
    {"미리 볼 텍스트 없음", "No text to preview", "プレビューするテキストなし", "No hay texto para previsualizar",
     "Aucun texte à prévisualiser", "Kein Text für die Vorschau"},
    /* 79 */
    {"미디어 재생", "Media playback", "メディア再生", "Reproducción multimedia", "Lecture multimédia",
     "Medienwiedergabe"},
    /* 80 */ {"재생", "Play", "再生", "Reproducir", "Lire", "Abspielen"},
    /* 81 */ {"일시 정지", "Pause", "一時停止", "Pausa", "Pause", "Pause"},
    /* 82 */ {"다시 재생", "Play again", "もう一度再生", "Reproducir de nuevo", "Relire", "Erneut abspielen"},
    /* 83 */
    {"구간 처음으로", "Back to segment", "区間の先頭へ", "Al inicio del tramo", "Début du passage",
     "Zum Abschnittsanfang"},
    /* 84 */ {"처음으로", "Back to start", "先頭へ", "Al inicio", "Au début", "Zum Anfang"},
    /* 85 */
    {"10초 뒤로", "Back 10 seconds", "10秒戻る", "Atrás 10 segundos", "Reculer de 10 secondes", "10 Sekunden zurück"},
    /* 86 */
    {"10초 앞으로", "Forward 10 seconds", "10秒進む", "Adelante 10 segundos", "Avancer de 10 secondes",
     "10 Sekunden vor"},
    /* 87 */
    {"재생 위치", "Playback position", "再生位置", "Posición de reproducción", "Position de lecture",
     "Wiedergabeposition"},
    /* 88 */
    {"맞은 구간 {range}", "Matched segment {range}", "一致した区間 {range}", "Tramo coincidente {range}",
     "Passage trouvé {range}", "Gefundener Abschnitt {range}"},
    /* 89 */
    {"이 파일을 재생하려면 FFmpeg가 필요합니다.", "FFmpeg is needed to play this file.",
     "このファイルの再生には FFmpeg が必要です。", "Se necesita FFmpeg para reproducir este archivo.",
     "FFmpeg est nécessaire pour lire ce fichier.", "Zum Abspielen dieser Datei wird FFmpeg benötigt."},
    /* 90 */
    {"이 파일을 재생할 수 없습니다.", "This file cannot be played.", "このファイルは再生できません。",
     "No se puede reproducir este archivo.", "Ce fichier ne peut pas être lu.",
     "Diese Datei kann nicht abgespielt werden."},
    /* 91 */
    {"소리 출력 장치를 열 수 없습니다.", "The audio output device cannot be opened.", "音声出力デバイスを開けません。",
     "No se puede abrir el dispositivo de salida de audio.", "Impossible d'ouvrir la sortie audio.",
     "Das Audioausgabegerät kann nicht geöffnet werden."},
    /* 92 */ {"펼치기", "Show", "表示", "Mostrar", "Afficher", "Anzeigen"},
    /* 93 */ {"접기", "Hide", "隠す", "Ocultar", "Masquer", "Ausblenden"},
    /* 94 */
    {"색인 설정", "Index settings", "インデックス設定", "Ajustes del índice", "Réglages de l'index",
     "Index-Einstellungen"},
}};

} // namespace

std::string_view launcher_text(UiLanguage language, std::uint8_t id) {
    const auto column = static_cast<std::size_t>(language);
    if (id >= launcher_rows.size() || column >= ui_language_count) return {};
    return launcher_rows[id][column];
}

} // namespace vorna::core
