// The Content Index Settings sheet's semantic search card ("index:meaning"):
// whether the semantic search models are in place, how their download goes,
// and the button that downloads, retries or cancels it; below them the media
// tools' row ("index:ffmpeg") while it has something to say.
#pragma once

#include <optional>
#include <string>

#include "core/update/component_messages.h"
#include "kelv/element/element.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui {

// The card's status line for what the optional downloads report now.
core::StatusLine semantic_model_status(const kelv::App& app);

struct SemanticModelAction {
    std::string text;                     // the status line in the UI language
    std::optional<std::string> button_id; // "index:model-download" or "index:model-cancel"
    std::string label;
    bool operator==(const SemanticModelAction&) const = default;
};
SemanticModelAction semantic_model_action(const core::StatusLine& status, core::UiLanguage language);
SemanticModelAction semantic_model_action(const kelv::App& app, core::UiLanguage language);

kelv::AnyElement render_semantic_card(ExplorerView& view, SheetCx& cx);

} // namespace vorna::ui
