#include "ui/sheets/index_settings_sheet.h"

#include <algorithm>
#include <map>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/layout/element_tree.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/sheets/index_cards.h"
#include "ui/sheets/semantic_card.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/shell/content_indexing_loop.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"

namespace vorna::ui::sheet {

namespace {

std::string text_of(core::UiLanguage language, core::TextId id) {
    return std::string(core::ui_text(language, id));
}

// Each indexed folder's progress as the process's index reports it.
std::map<std::string, core::FolderProgress> progress_by_folder(const std::vector<std::string>& folders,
                                                               kelv::App& app) {
    std::map<std::string, core::FolderProgress> progress;
    const ContentIndexingHost* host = app.try_global<ContentIndexingHost>();
    if (!host || !host->indexing) return progress;
    const IndexTracker tracker = host->indexing->tracker();
    for (const std::string& folder : folders) {
        const std::optional<std::string> key = tracker.folder_key(folder, folders);
        if (!key) continue;
        if (const auto found = tracker.folder_progress.find(*key); found != tracker.folder_progress.end())
            progress.emplace(folder, found->second);
    }
    return progress;
}

kelv::AnyElement live_switch(bool on, core::UiLanguage language, const uikit::Palette& palette, SheetCx& cx) {
    auto knob = kelv::div().w(14).h(14).rounded(7).bg(uikit::hsla(palette.on_primary));
    auto track = kelv::div()
                     .id("index:live")
                     .role("switch")
                     .aria_label(text_of(language, core::text::live_indexing))
                     .w(30)
                     .h(18)
                     .p(2)
                     .rounded(9)
                     .flex_row()
                     .bg(uikit::hsla(on ? palette.accent : palette.border));
    track = on ? std::move(track).justify_end().aria_state("checked") : std::move(track).justify_start();
    return uikit::clickable(
        std::move(track).child(std::move(knob)), std::nullopt, true,
        view_click(cx.weak_entity(), [on](ExplorerView& v, SheetCx& cx) { set_live_indexing(v, !on, cx); }));
}

kelv::AnyElement guide_card(core::UiLanguage language, const uikit::Palette& palette, SheetCx& cx) {
    const auto button = [&](const char* id, core::TextId label, auto action) {
        return uikit::secondary_button({.on_click = view_click(cx.weak_entity(), action),
                                        .id = id,
                                        .label = text_of(language, label),
                                        .height = 28},
                                       palette);
    };
    const auto dismiss = [](ExplorerView& v, SheetCx& cx) {
        v.index_edits->index_settings.onboarded = true;
        save_index_settings(v, cx);
        cx.notify();
    };
    auto buttons = kelv::div()
                       .flex_row()
                       .gap(8)
                       .child(button("index:guide-home", core::text::index_guide_home,
                                     [](ExplorerView& v, SheetCx& cx) {
                                         // Without a home folder the guide stays as it is.
                                         if (v.home_folder.empty() || v.home_folder == "/") return;
                                         apply_picked_index_folders(v, {v.home_folder}, false, cx);
                                     }))
                       .child(button("index:guide-pick", core::text::index_guide_pick,
                                     [](ExplorerView& v, SheetCx& cx) { pick_index_folder(v, false, cx); }))
                       .child(button("index:guide-later", core::text::index_guide_later, dismiss));
    std::vector<kelv::AnyElement> rows;
    rows.push_back(card_frame()
                       .child(card_title(text_of(language, core::text::index_guide_title), palette))
                       .child(card_note(text_of(language, core::text::index_guide_note), palette))
                       .child(std::move(buttons)));
    return kelv::div()
        .id("index:guide")
        .aria_label(text_of(language, core::text::index_first_time_setup))
        .w_full()
        .child(card_list(std::move(rows), palette));
}

} // namespace

float index_settings_width(float content_width) {
    return std::clamp(content_width - 96.0f, 480.0f, 680.0f);
}
float index_panel_height(float content_height) {
    return std::clamp(content_height - 200.0f, 180.0f, 760.0f);
}

std::vector<SheetFieldSpec> IndexSettings::fields(const ExplorerView& view) const {
    return {{.initial = "", .placeholder = text_of(view.language(), core::text::index_pattern_placeholder)}};
}

std::optional<kelv::AnyElement> IndexSettings::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const uikit::Palette palette = view.palette;
    const core::IndexSettings& settings = view.index_edits->index_settings;
    const std::string status =
        index_status_line_of(cx.app(), language).value_or(text_of(language, core::text::index_no_progress));
    const std::map<std::string, core::FolderProgress> progress = progress_by_folder(settings.folders, cx.app());
    const IndexListCardContext context{.palette = palette, .progress = progress, .status_line = status};

    std::optional<kelv::AnyElement> update;
    if (!settings.folders.empty()) {
        update = uikit::secondary_button(
            {.on_click = view_click(cx.weak_entity(), [](ExplorerView& v, SheetCx& cx) { request_reindex(v, cx); }),
             .id = "index:rebuild",
             .label = text_of(language, core::text::update_index),
             .height = 28},
            palette);
    }
    std::vector<kelv::AnyElement> status_rows;
    status_rows.push_back(card_status_row(kelv::div()
                                              .id("index:status")
                                              .role("status")
                                              .aria_label(status)
                                              .text_size(13)
                                              .font_weight(kelv::FontWeight::medium)
                                              .text_color(uikit::hsla(palette.text))
                                              .child(kelv::text(status)),
                                          std::nullopt, std::move(update)));
    status_rows.push_back(card_setting_row(card_title(text_of(language, core::text::live_indexing), palette),
                                           card_note(text_of(language, core::text::live_indexing_note), palette),
                                           live_switch(settings.live, language, palette, cx)));

    const core::ExclusionsByForm exclusions = settings.exclusions_by_form();
    const kelv::Size content = window.viewport_size();
    auto panel = kelv::div()
                     .id("index:panel")
                     .aria_label(text_of(language, core::text::content_index_settings))
                     .w_full()
                     .max_h(index_panel_height(content.height))
                     .overflow_y_scroll()
                     .flex_col()
                     .gap(14)
                     .child(card_note(text_of(language, core::text::excluded_folders_note), palette));
    if (!settings.onboarded && settings.folders.empty())
        panel = std::move(panel).child(guide_card(language, palette, cx));
    panel = std::move(panel)
                .child(card_list(std::move(status_rows), palette))
                .child(render_semantic_card(view, cx))
                .child(render_index_list_card(context, text_of(language, core::text::indexed_folders), settings.folders,
                                              IndexListKind::folders, view, window, cx))
                .child(render_index_list_card(context, text_of(language, core::text::excluded_folders),
                                              exclusions.folders, IndexListKind::excluded, view, window, cx))
                .child(render_index_list_card(context, text_of(language, core::text::excluded_patterns),
                                              exclusions.patterns, IndexListKind::patterns, view, window, cx));

    std::vector<kelv::AnyElement> footer;
    footer.push_back(uikit::secondary_button({.on_click = close_sheet_click(cx),
                                              .id = "index:close",
                                              .label = text_of(language, core::text::close),
                                              .height = 28},
                                             palette));
    return uikit::dialog_card({.title = text_of(language, core::text::content_index_settings),
                               .icon = "search",
                               .width = index_settings_width(content.width)},
                              kelv::AnyElement(), std::move(panel), {}, std::move(footer), palette);
}

} // namespace vorna::ui::sheet
