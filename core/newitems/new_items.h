// New documents from the New menu and copies of template files. Both are
// written completely inside a private work folder in the target folder and
// only then moved out under a free name, so a half-written document never
// appears under its final name and nothing existing is overwritten.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/fs/core_os.h"
#include "core/text/ui_language.h"

namespace vorna::core {

enum class NewDocumentKind : std::uint8_t { Word = 0, Excel = 1, PowerPoint = 2, Text = 3, Markdown = 4, Csv = 5 };

// The name of a new document in the language (the New menu's words, "New
// Word Document" in English) and its extension.
struct NewDocumentType {
    std::string_view name;
    std::string_view extension;
};
NewDocumentType new_document_type(UiLanguage language, NewDocumentKind kind);

// The new item's path, or one sentence in the language saying why not.
std::expected<std::string, std::string> create_new_document(const CoreOs& os, UiLanguage language,
                                                            std::string_view folder, NewDocumentKind kind);
std::expected<std::string, std::string> create_new_item_file(const CoreOs& os, UiLanguage language,
                                                             std::string_view folder,
                                                             std::string_view template_path);

// A missing folder and a refused permission in the user's words; any other
// error as the system describes it.
std::string create_error_text(UiLanguage language, const FsError& error);

} // namespace vorna::core
