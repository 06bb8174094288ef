#include "ui/sheets/semantic_card.h"

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/layout/element_tree.h"
#include "platform/model_install/semantic_install.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/ffmpeg_card.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/explorer/semantic_prompt.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/sheets/index_cards.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/buttons.h"

namespace vorna::ui {

namespace {

constexpr std::string_view download_id = "index:model-download";
constexpr std::string_view cancel_id = "index:model-cancel";

// Indexing is slow without a graphics card: said once the models can be had
// (a data folder on a supported system) and the engines are known to run without one.
bool gpu_note_shown(core::SemanticAvailability models, GpuAvailability gpu) {
    return models >= core::SemanticAvailability::installed && gpu == GpuAvailability::not_available;
}

core::StatusLine status_of(const core::PromptInput& states) {
    // Missing files this build cannot fetch: said plainly, with no button
    // that could only fail.
    const bool running = states.semantic_state && states.semantic_state->in_progress();
    if (!states.models_downloadable && !running && states.availability >= core::SemanticAvailability::without_image_audio)
        return {core::LocalizedMessage(core::text::models_no_download_source)
                    .with_number("size", core::mib_floor(states.model_bytes)),
                false, core::tone_plain};
    return core::semantic_install_message(states.availability, states.model_bytes, states.semantic_state);
}

} // namespace

core::StatusLine semantic_model_status(const kelv::App& app) { return status_of(optional_download_states(app)); }

SemanticModelAction semantic_model_action(const core::StatusLine& status, core::UiLanguage language) {
    SemanticModelAction action{.text = status.message.render(language)};
    core::TextId label = 0;
    switch (status.tone) {
    case 0: label = core::text::download_model; break;
    case 1: label = core::text::get_image_audio_model; break;
    case 2: label = core::text::get_transcription_model; break;
    case 3: label = core::text::try_again; break;
    case 4: label = core::text::model_download_cancel; break;
    default: return action;
    }
    action.button_id = std::string(status.tone == 4 ? cancel_id : download_id);
    action.label = std::string(core::ui_text(language, label));
    return action;
}

SemanticModelAction semantic_model_action(const kelv::App& app, core::UiLanguage language) {
    return semantic_model_action(semantic_model_status(app), language);
}

kelv::AnyElement render_semantic_card(ExplorerView& view, SheetCx& cx) {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const core::PromptInput states = optional_download_states(cx.app());
    const core::StatusLine status = status_of(states);
    const SemanticModelAction action = semantic_model_action(status, language);

    auto line = kelv::div()
                    .id("index:model-status")
                    .role("status")
                    .aria_label(action.text)
                    .text_size(12)
                    .text_color(uikit::hsla(status.finished ? palette.green : palette.text_secondary))
                    .child(kelv::text(action.text));
    auto column = kelv::div().flex_col().child(std::move(line));
    if (gpu_note_shown(states.availability, view.index_edits->gpu_available)) {
        std::string note(core::ui_text(language, core::text::no_dedicated_graphics));
        column = std::move(column).child(
            kelv::div().id("index:gpu-note").role("note").aria_label(note).child(card_note(note, palette)));
    }
    std::optional<kelv::AnyElement> button;
    if (action.button_id) {
        const bool cancel = *action.button_id == cancel_id;
        button = uikit::secondary_button({.on_click = view_click(cx.weak_entity(),
                                                                 [cancel](ExplorerView& v, SheetCx& cx) {
                                                                     if (!cancel) return start_model_downloads(v, cx);
                                                                     platform::cancel_semantic_install();
                                                                     cx.notify();
                                                                 }),
                                          .id = *action.button_id,
                                          .label = action.label,
                                          .height = 28},
                                         palette);
    }
    std::vector<kelv::AnyElement> rows;
    rows.push_back(card_status_row(card_title(std::string(core::ui_text(language, core::text::semantic_search)), palette),
                                   std::move(column), std::move(button)));
    // The media tools the index reads audio and video with.
    if (auto ffmpeg = ffmpeg_status_message(ffmpeg_card_settings, ffmpeg_known_available(cx.app()), language)) {
        rows.push_back(card_frame().child(render_ffmpeg_card("index:ffmpeg", *ffmpeg, language, palette,
                                                             cx.weak_entity(), [](ExplorerView& v, SheetCx& cx) {
                                                                 on_ffmpeg_installed(v, cx);
                                                             })));
    }
    return kelv::div()
        .id("index:meaning")
        .aria_label(std::string(core::ui_text(language, core::text::semantic_search)))
        .w_full()
        .child(card_list(std::move(rows), palette));
}

} // namespace vorna::ui
