#include "ui/chrome/overlay_layers.h"

#include <array>

#include "core/menus/explorer_menus.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/app/app.h"
#include "kelv/element/media.h"
#include "kelv/element/overlay.h"
#include "kelv/window/window.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_view.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/archive_progress_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/update/update_host.h"
#include "ui/update/update_tasks.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

using LanguageTexts = std::array<std::string_view, 6>; // ko en ja es fr de

constexpr std::array<LanguageTexts, 9> access_texts = {{
    {"전체 디스크 접근 권한을 켜시겠습니까?", "Turn on Full Disk Access?", "フルディスクアクセスをオンにしますか？",
     "¿Activar el acceso total al disco?", "Activer l'accès complet au disque ?", "Festplattenvollzugriff aktivieren?"},
    {"선택 사항이며, 켜지 않아도 Vorna를 사용할 수 있습니다.", "Optional. Vorna works without it.",
     "任意の設定です。オンにしなくてもVornaは使えます。", "Es opcional. Vorna funciona sin él.",
     "Facultatif. Vorna fonctionne sans cet accès.", "Optional. Vorna funktioniert auch ohne ihn."},
    {"폴더마다 묻지 않음", "No prompt for each folder", "フォルダごとの確認なし", "Sin preguntar por cada carpeta",
     "Aucune demande pour chaque dossier", "Keine Nachfrage für jeden Ordner"},
    {"데스크탑, 문서, 다운로드 같은 폴더를 읽을 때 macOS가 따로 묻지 않습니다.",
     "macOS does not ask separately when Vorna reads Desktop, Documents or Downloads.",
     "デスクトップ、書類、ダウンロードなどのフォルダを読み取るとき、macOSが個別に確認しません。",
     "macOS no pregunta por separado cuando Vorna lee Escritorio, Documentos o Descargas.",
     "macOS ne demande pas d'autorisation séparée quand Vorna lit Bureau, Documents ou Téléchargements.",
     "macOS fragt nicht einzeln nach, wenn Vorna Schreibtisch, Dokumente oder Downloads liest."},
    {"보호된 폴더도 내용 검색", "Search protected folders too", "保護されたフォルダも内容で検索",
     "Buscar también en carpetas protegidas", "Rechercher aussi dans les dossiers protégés",
     "Auch geschützte Ordner durchsuchen"},
    {"접근을 허용하지 않아 색인에서 빠지는 폴더가 줄어듭니다.",
     "Fewer folders are left out of the index because access was not allowed.",
     "アクセスが許可されずにインデックスから外れるフォルダが減ります。",
     "Quedan menos carpetas fuera del índice por no haber permitido el acceso.",
     "Moins de dossiers restent hors de l'index faute d'accès autorisé.",
     "Weniger Ordner bleiben im Index außen vor, weil der Zugriff nicht erlaubt wurde."},
    {"시스템 설정의 목록에서 Vorna를 켠 뒤 Vorna를 다시 열면 적용됩니다.",
     "Turn on Vorna in the System Settings list, then open Vorna again.",
     "システム設定のリストでVornaをオンにしてから、Vornaを開き直すと反映されます。",
     "Activa Vorna en la lista de Ajustes del Sistema y vuelve a abrir Vorna para aplicar el cambio.",
     "Activez Vorna dans la liste des Réglages Système, puis rouvrez Vorna pour appliquer le changement.",
     "Aktivieren Sie Vorna in der Liste der Systemeinstellungen und öffnen Sie Vorna danach erneut."},
    {"나중에", "Later", "あとで", "Más tarde", "Plus tard", "Später"},
    {"시스템 설정 열기", "Open System Settings", "システム設定を開く", "Abrir Ajustes del Sistema",
     "Ouvrir Réglages Système", "Systemeinstellungen öffnen"},
}};

constexpr std::array<LanguageTexts, 6> gate_texts = {{
    {"업데이트 필요", "Update Required", "アップデートが必要です", "Actualización necesaria", "Mise à jour requise",
     "Update erforderlich"},
    {"계속 사용하려면 Vorna를 최신 버전으로 업데이트하십시오.", "Update Vorna to the latest version to keep using it.",
     "使用を続けるには、Vornaを最新バージョンにアップデートしてください。",
     "Actualiza Vorna a la última versión para seguir usándolo.",
     "Mettez Vorna à jour vers la dernière version pour continuer à l'utiliser.",
     "Aktualisieren Sie Vorna auf die neueste Version, um es weiter zu verwenden."},
    {"Vorna {v} 업데이트 사용 가능", "Vorna {v} update available", "Vorna {v}のアップデートがあります",
     "Actualización de Vorna {v} disponible", "Mise à jour de Vorna {v} disponible", "Vorna-Update {v} verfügbar"},
    {"업데이트 보기", "View Update", "アップデートを表示", "Ver actualización", "Afficher la mise à jour",
     "Update ansehen"},
    {"다시 확인", "Check Again", "再確認", "Comprobar de nuevo", "Vérifier à nouveau", "Erneut prüfen"},
    {"업데이트 정책을 확인하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도하십시오.",
     "Could not check the update policy. Check your internet connection and try again.",
     "アップデートのポリシーを確認できませんでした。インターネット接続を確認して、もう一度お試しください。",
     "No se ha podido comprobar la política de actualizaciones. Comprueba tu conexión a internet e inténtalo de nuevo.",
     "La vérification de la politique de mise à jour a échoué. Vérifiez votre connexion à Internet et réessayez.",
     "Die Update-Richtlinie konnte nicht geprüft werden. Prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut."},
}};

std::string text_string(std::string_view text) { return std::string(text); }

kelv::AnyElement archive_progress_card(const ArchiveJob& job, core::UiLanguage language, const uikit::Palette& palette) {
    const ArchiveProgressValue progress = job.progress->read();
    const double fraction = archive_progress_fraction(progress);
    const std::string id = std::to_string(job.id);
    auto header = kelv::div()
                      .flex_row()
                      .items_center()
                      .gap(8)
                      .child(kelv::div()
                                 .flex_1()
                                 .min_w(0)
                                 .text_size(13)
                                 .font_weight(kelv::FontWeight::semibold)
                                 .truncate()
                                 .text_color(uikit::hsla(palette.text))
                                 .child(kelv::text(core::archive_task_title(job.task, language))))
                      .child(kelv::div().flex_none().text_size(12).text_color(uikit::hsla(palette.text_secondary)).child(
                          kelv::text(archive_progress_percent(fraction))));
    auto cancel = uikit::click_handler([cancel = job.cancel](const kelv::ClickEvent&, kelv::Window& window, kelv::App&) {
        cancel->store(true);
        window.refresh();
    });
    auto footer = kelv::div()
                      .flex_row()
                      .items_center()
                      .gap(8)
                      .child(kelv::div()
                                 .flex_1()
                                 .min_w(0)
                                 .text_size(11)
                                 .truncate()
                                 .text_color(uikit::hsla(palette.text_secondary))
                                 .child(kelv::text(archive_progress_title(language, progress.current))))
                      .child(uikit::secondary_button({.on_click = std::move(cancel),
                                                      .id = "archive-cancel-" + id,
                                                      .label = std::string(core::ui_text(language, core::text::cancel)),
                                                      .height = 24},
                                                     palette));
    return kelv::div()
        .id("archive-progress-" + id)
        .w(320)
        .p(12)
        .flex_col()
        .gap(8)
        .rounded(12)
        .bg(uikit::hsla(palette.elevated))
        .border(1)
        .border_color(uikit::hsla(palette.border))
        .shadow({kelv::BoxShadow{.color = kelv::hsla(0, 0, 0, 0.06f), .offset = {0, 2}, .blur_radius = 12}})
        .occlude()
        .child(std::move(header))
        .child(archive_progress_bar(palette, fraction))
        .child(std::move(footer));
}

kelv::AnyElement access_question_row(const uikit::Palette& palette, std::string_view icon, std::string_view title,
                                     std::string_view detail) {
    return kelv::div()
        .flex_row()
        .gap(10)
        .child(uikit::icon(icon, 16, palette.accent))
        .child(kelv::div()
                   .flex_1()
                   .min_w(0)
                   .flex_col()
                   .gap(2)
                   .child(kelv::div().text_size(13).font_weight(kelv::FontWeight::semibold).text_color(uikit::hsla(palette.text)).child(
                       kelv::text(text_string(title))))
                   .child(kelv::div().text_size(12).text_color(uikit::hsla(palette.text_secondary)).child(
                       kelv::text(text_string(detail)))));
}

} // namespace

std::string_view access_question_text(core::UiLanguage language, AccessText text) {
    return access_texts.at(static_cast<std::size_t>(text)).at(static_cast<std::size_t>(language));
}

std::string_view update_gate_text(core::UiLanguage language, GateText text) {
    return gate_texts.at(static_cast<std::size_t>(text)).at(static_cast<std::size_t>(language));
}

kelv::AnyElement archive_progress_bar(const uikit::Palette& palette, double fraction) {
    const float filled = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
    return kelv::div().w_full().h(5).rounded(3).bg(uikit::hsla(palette.muted)).child(
        kelv::div().h_full().w(kelv::relative(filled)).rounded(3).bg(uikit::hsla(palette.accent)));
}

std::optional<kelv::AnyElement> archive_progress_layer(const std::vector<ArchiveJob>& jobs, bool progress_sheet_open,
                                                       core::UiLanguage language, const uikit::Palette& palette) {
    auto layer = kelv::div().id("archive-progress-layer").absolute().right(16).bottom(44).flex_col().gap(8);
    bool any = false;
    for (const ArchiveJob& job : jobs) {
        if (progress_sheet_open && job.reports_to_sheet()) continue;
        layer = std::move(layer).child(archive_progress_card(job, language, palette));
        any = true;
    }
    if (!any) return std::nullopt;
    return layer;
}

std::optional<kelv::AnyElement> access_question_layer(kelv::App& app, core::UiLanguage language,
                                                      const uikit::Palette& palette) {
    const AccessQuestion* question = app.try_global<AccessQuestion>();
    if (question == nullptr || !question->pending || !question->pending()) return std::nullopt;
    const auto text = [language](AccessText t) { return text_string(access_question_text(language, t)); };
    auto answer = [](bool later) {
        return uikit::click_handler([later](const kelv::ClickEvent&, kelv::Window& window, kelv::App& app) {
            if (const AccessQuestion* q = app.try_global<AccessQuestion>(); q != nullptr && q->answer)
                q->answer(later, window.id(), app);
        });
    };
    auto body = kelv::div()
                    .id("access-question")
                    .flex_col()
                    .gap(12)
                    .child(access_question_row(palette, "folder", access_question_text(language, AccessText::row1_title),
                                               access_question_text(language, AccessText::row1_detail)))
                    .child(access_question_row(palette, "search", access_question_text(language, AccessText::row2_title),
                                               access_question_text(language, AccessText::row2_detail)))
                    .child(kelv::div()
                               .p(12)
                               .rounded(10)
                               .bg(uikit::hsla(palette.elevated))
                               .text_size(12)
                               .text_color(uikit::hsla(palette.text))
                               .child(kelv::text(text(AccessText::note))));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(uikit::secondary_button(
        {.on_click = answer(true), .id = "access-later", .label = text(AccessText::later), .height = 28}, palette));
    buttons.push_back(uikit::primary_button(
        {.on_click = answer(false), .id = "access-open", .label = text(AccessText::open), .height = 28}, palette));
    auto card = uikit::dialog_card({.title = text(AccessText::title),
                                    .message = text(AccessText::message),
                                    .icon = "info",
                                    .width = 520},
                                   kelv::div(), std::move(body), {}, std::move(buttons), palette);
    return sheet_scrim(std::move(card), palette, "access-scrim");
}

std::optional<kelv::AnyElement> update_gate_layer(kelv::App& app, const uikit::Palette& palette) {
    const Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->updater) return std::nullopt;
    const core::PolicyState policy = updates->updater->policy_now();
    if (!core::update_required(policy)) return std::nullopt;
    const core::UiLanguage language = updates->language;
    const auto text = [language](GateText t) { return text_string(update_gate_text(language, t)); };
    auto card = kelv::div()
                    .w(440)
                    .flex_col()
                    .items_center()
                    .gap(14)
                    .p(32)
                    .child(uikit::icon_badge("arrow-down-to-line", palette.accent, 48))
                    .child(kelv::div().text_size(15).font_weight(kelv::FontWeight::semibold).text_color(uikit::hsla(palette.text)).child(
                        kelv::text(text(GateText::title))))
                    .child(kelv::div().text_size(13).text_center().text_color(uikit::hsla(palette.text_secondary)).child(
                        kelv::text(text(GateText::message))))
                    .child(kelv::div().id("update-gate-version").text_size(12).text_color(uikit::hsla(palette.text)).child(
                        kelv::text(core::fill_placeholders(update_gate_text(language, GateText::version),
                                                           {{"v", policy.policy->latest_version}}))))
                    .child(uikit::primary_button(
                        {.on_click = uikit::click_handler([](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                             open_update_window(app, false, core::check_trigger_user_required);
                         }),
                         .id = "update-gate-show",
                         .label = text(GateText::show),
                         .height = 28},
                        palette))
                    .child(uikit::clickable(
                        kelv::div()
                            .id("update-gate-recheck")
                            .h(24)
                            .flex_none()
                            .flex()
                            .items_center()
                            .px(6)
                            .rounded(6)
                            .hover([c = uikit::hsla(palette.hover)](kelv::Style& s) { s.background = c; })
                            .active([c = uikit::hsla(palette.pressed)](kelv::Style& s) { s.background = c; })
                            .text_size(12)
                            .font_weight(kelv::FontWeight::medium)
                            .text_color(uikit::hsla(palette.accent))
                            .whitespace_nowrap()
                            .child(kelv::text(text(GateText::recheck))),
                        text(GateText::recheck), true,
                        uikit::click_handler([](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                            refresh_update_policy(app);
                        })));
    if (policy.attempted && !policy.fresh) {
        card = std::move(card).child(kelv::div().text_size(11).text_center().text_color(uikit::hsla(palette.text_secondary)).child(
            kelv::text(text(GateText::failure))));
    }
    return kelv::div()
        .id("update-gate")
        .absolute()
        .top(0)
        .left(0)
        .size_full()
        .flex()
        .items_center()
        .justify_center()
        .occlude()
        .bg(uikit::hsla(palette.chrome))
        .child(std::move(card));
}

std::vector<kelv::AnyElement> render_overlay_layers(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
    std::vector<kelv::AnyElement> layers;
    if (view.menus->context_menu) {
        auto on_select = uikit::menu_select_handler(
            [weak = cx.weak_entity()](std::size_t index, const kelv::ClickEvent&, kelv::Window& window, kelv::App& app) {
                weak.update(app, [&](ExplorerView& view, ExplorerView::Cx& cx) { activate_context_menu_item(view, index, window, cx); });
            });
        auto stop = [](const kelv::MouseDownEvent&, kelv::Window& window, kelv::App&) { window.stop_propagation(); };
        auto close = cx.listener<kelv::MouseDownEvent>(
            [](ExplorerView& view, const kelv::MouseDownEvent& event, kelv::Window& window, ExplorerView::Cx& cx) {
                if (event.button != kelv::MouseButton::left && event.button != kelv::MouseButton::right) return;
                close_context_menu(view, cx);
                view.focus_handle.focus(window);
            });
        auto menu = kelv::div()
                        .id("context-menu")
                        .on_mouse_down(kelv::MouseButton::left, stop)
                        .on_mouse_down(kelv::MouseButton::right, stop)
                        .child(uikit::scrolling_dropdown_menu(
                            context_menu_items(view.menus->context_menu->items, view.shortcuts, view.language()),
                            view.menus->context_menu->highlighted, view.menus->context_menu->scroll, 250,
                            uikit::menu_max_height(window.viewport_size().height), std::move(on_select), view.palette,
                            uikit::menu_max_width(window.viewport_size().width)));
        // A menu that does not fit beside the pointer opens on its other side (above it, to
        // its left), else as far in as it must; one taller than the window scrolls.
        auto placed = kelv::anchored()
                          .at(view.menus->context_menu->position)
                          .fit_by(kelv::AnchorFit::flip)
                          .window_margin(uikit::menu_window_margin)
                          .child(std::move(menu));
        layers.push_back(kelv::div()
                             .id("context-menu-layer")
                             .absolute()
                             .top(0)
                             .left(0)
                             .size_full()
                             .occlude()
                             .on_any_mouse_down(std::move(close))
                             .child(kelv::deferred(std::move(placed))));
    }
    if (std::optional<kelv::AnyElement> sheet_layer = render_sheet_overlay(view, window, cx)) layers.push_back(std::move(*sheet_layer));
    if (std::optional<kelv::AnyElement> cards = archive_progress_layer(
            view.archive->archive_jobs, view.sheet && view.sheet->is<sheet::ArchiveProgress>(), view.language(), view.palette)) {
        layers.push_back(std::move(*cards));
    }
    if (std::optional<kelv::AnyElement> question = access_question_layer(cx.app(), view.language(), view.palette)) {
        layers.push_back(std::move(*question));
    }
    if (std::optional<kelv::AnyElement> gate = update_gate_layer(cx.app(), view.palette)) layers.push_back(std::move(*gate));
    return layers;
}

} // namespace vorna::ui
