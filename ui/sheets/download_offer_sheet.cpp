#include "ui/sheets/download_offer_sheet.h"

#include <algorithm>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/update/ffmpeg_manifest.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/semantic_prompt.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/dialog_card.h"

namespace vorna::ui {

namespace {

using core::PromptButton;

kelv::AnyElement prompt_line(const std::pair<core::LocalizedMessage, bool>& line, std::size_t number,
                             core::UiLanguage language, const uikit::Palette& palette) {
    std::string text = line.first.render(language);
    return kelv::div()
        .id("semantic-prompt:line:" + std::to_string(number))
        .role("note")
        .aria_label(text)
        .text_size(12)
        .text_color(uikit::hsla(line.second ? palette.green : palette.text_secondary))
        .child(kelv::text(std::move(text)));
}

kelv::AnyElement prompt_button(PromptButton kind, core::UiLanguage language, kelv::WeakEntity<ExplorerView> weak,
                               const uikit::Palette& palette) {
    auto click = view_click(std::move(weak), [kind](ExplorerView& v, SheetCx& cx) {
        answer_semantic_prompt(v, static_cast<std::uint8_t>(kind), cx);
    });
    switch (kind) {
    case PromptButton::install:
        return uikit::primary_button({.on_click = std::move(click),
                                      .id = "semantic-prompt:install",
                                      .label = std::string(core::ui_text(language, core::text::install)),
                                      .height = 28},
                                     palette);
    case PromptButton::dont_show_again:
        return uikit::secondary_button({.on_click = std::move(click),
                                        .id = "semantic-prompt:never",
                                        .label = std::string(core::ui_text(language, core::text::dont_show_again)),
                                        .height = 28},
                                       palette);
    case PromptButton::close: break;
    }
    return uikit::secondary_button({.on_click = std::move(click),
                                    .id = "semantic-prompt:close",
                                    .label = std::string(core::ui_text(language, core::text::close)),
                                    .height = 28},
                                   palette);
}

} // namespace

bool downloads_running(const core::PromptInput& states) {
    return (states.semantic_state && states.semantic_state->in_progress()) ||
           (states.ffmpeg_state && states.ffmpeg_state->in_progress());
}

core::PromptInput optional_download_states(const kelv::App& app) {
    const OptionalDownloads* downloads = app.try_global<OptionalDownloads>();
    if (downloads == nullptr || !downloads->states) return {.availability = core::SemanticAvailability::unsupported};
    return downloads->states();
}

core::PromptInput current_download_states(const kelv::App& app) {
    const OptionalDownloads* downloads = app.try_global<OptionalDownloads>();
    if (downloads != nullptr && downloads->current) return downloads->current();
    return optional_download_states(app);
}

namespace sheet {

std::optional<kelv::AnyElement> DownloadOffer::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const core::PromptInput states = optional_download_states(cx.app());
    const bool all_installed = states.availability == core::SemanticAvailability::installed &&
                               !states.ffmpeg_needed && !downloads_running(states);

    auto status = kelv::div().id("semantic-prompt:status").flex_col().gap(4);
    std::size_t number = 0;
    for (const auto& line : core::semantic_prompt_lines(states, ffmpeg_bytes, core::ffmpeg_manifest(core::ffmpeg_platform_key())))
        status = std::move(status).child(prompt_line(line, number++, language, palette));
    auto body = kelv::div()
                    .flex_col()
                    .gap(8)
                    .px(20)
                    .pb(16)
                    .child(kelv::div()
                               .id("semantic-prompt:body")
                               .text_size(13)
                               .text_color(uikit::hsla(palette.text))
                               .child(kelv::text(core::semantic_offer_message(model_bytes, ffmpeg_bytes, all_installed)
                                                     .render(language))))
                    .child(std::move(status));

    std::vector<kelv::AnyElement> leading;
    std::vector<kelv::AnyElement> trailing;
    for (const PromptButton kind : core::semantic_prompt_buttons(requested, states)) {
        (kind == PromptButton::dont_show_again ? leading : trailing)
            .push_back(prompt_button(kind, language, cx.weak_entity(), palette));
    }
    const bool only_ffmpeg = model_bytes == 0 && ffmpeg_bytes != 0;
    return uikit::dialog_card(
        {.title = std::string(core::ui_text(language, only_ffmpeg ? core::text::install_ffmpeg : core::text::install_semantic_models)),
         .icon = "search",
         .width = 460},
        kelv::div(), std::move(body), std::move(leading), std::move(trailing), palette);
}

void DownloadOffer::confirm(ExplorerView& view, SheetCx& cx) const {
    const std::vector<PromptButton> buttons = core::semantic_prompt_buttons(requested, optional_download_states(cx.app()));
    if (std::ranges::find(buttons, PromptButton::install) != buttons.end()) {
        start_model_downloads(view, cx);
    } else {
        close_sheet(view, cx);
    }
}

} // namespace sheet

} // namespace vorna::ui
