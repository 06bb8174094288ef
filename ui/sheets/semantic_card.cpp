#include "ui/sheets/semantic_card.h"

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/layout/element_tree.h"
#include "platform/model_install/semantic_install.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/sheets/index_cards.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/buttons.h"

namespace vorna::ui {

namespace {

constexpr std::string_view download_id = "index:model-download";
constexpr std::string_view cancel_id = "index:model-cancel";

} // namespace

core::StatusLine semantic_model_status(const kelv::App& app) {
    const core::PromptInput states = optional_download_states(app);
    return core::semantic_install_message(states.availability, states.model_bytes, states.semantic_state);
}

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
    const core::StatusLine status = semantic_model_status(cx.app());
    const SemanticModelAction action = semantic_model_action(status, language);

    auto line = kelv::div()
                    .id("index:model-status")
                    .role("status")
                    .aria_label(action.text)
                    .text_size(12)
                    .text_color(uikit::hsla(status.finished ? palette.green : palette.text_secondary))
                    .child(kelv::text(action.text));
    std::optional<kelv::AnyElement> button;
    if (action.button_id) {
        const bool cancel = *action.button_id == cancel_id;
        button = uikit::secondary_button({.on_click = view_click(cx.weak_entity(),
                                                                 [cancel](ExplorerView& v, SheetCx& cx) {
                                                                     if (!cancel) return v.start_model_downloads(cx);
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
                                   kelv::div().flex_col().child(std::move(line)), std::move(button)));
    return kelv::div()
        .id("index:meaning")
        .aria_label(std::string(core::ui_text(language, core::text::semantic_search)))
        .w_full()
        .child(card_list(std::move(rows), palette));
}

} // namespace vorna::ui
