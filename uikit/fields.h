#pragma once
// Text fields, status pills and value rows.

#include <string>

#include "core/text/ui_language.h"
#include "kelv/element/element.h"
#include "kelv/element/text_input.h"
#include "uikit/palette.h"

namespace vorna::uikit {

// The framework's text input in the program's input frame. The caller creates and focuses
// the input and says whether it has the keyboard focus. A masked field shows a bullet for
// each character.
kelv::AnyElement text_field(const kelv::TextInputHandle& input, bool focused, std::string placeholder,
                            const Palette& palette, float height, bool masked = false);

// A small fully rounded label in `color`, its background the colour at 0.13 of its alpha;
// it never wraps.
kelv::AnyElement status_pill(std::string text, Rgba color);

// A label 92 px wide ("name") and its value ("value") filling the rest; both wrap and start
// at the top. The row reads out as one, label and value joined as `language` writes them.
kelv::AnyElement value_row(kelv::ElementId id, std::string label, std::string value, core::UiLanguage language,
                           const Palette& palette);

}  // namespace vorna::uikit
