#include "content/extract/index_kind.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/naming/extension_kinds.h"
#include "core/naming/unicode.h"
#include "core/search/document_text.h"

namespace vorna::content {

// The folder search's table is the one list of formats whose text is read;
// its kinds are the first five index kinds.
static_assert(static_cast<int>(IndexKind::plain_text) == static_cast<int>(core::TextKind::PlainText));
static_assert(static_cast<int>(IndexKind::markup) == static_cast<int>(core::TextKind::Markup));
static_assert(static_cast<int>(IndexKind::rich_text) == static_cast<int>(core::TextKind::RichText));
static_assert(static_cast<int>(IndexKind::pdf) == static_cast<int>(core::TextKind::Pdf));
static_assert(static_cast<int>(IndexKind::package_document) == static_cast<int>(core::TextKind::OfficeDocument));

std::optional<IndexKind> text_kind_of_extension(std::string_view extension) {
    const std::optional<core::TextKind> kind = core::text_kind_of_extension(extension);
    if (!kind) return std::nullopt;
    return static_cast<IndexKind>(static_cast<std::uint8_t>(*kind));
}

std::optional<IndexKind> index_kind_of_name(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string extension = core::lower_case(name.substr(dot + 1));
    if (const core::ExtensionKinds* row = core::extension_kinds(extension)) {
        switch (row->index) {
        case core::IndexMedia::picture: return IndexKind::picture;
        case core::IndexMedia::sound: return IndexKind::sound;
        case core::IndexMedia::video: return IndexKind::video;
        case core::IndexMedia::hwp: return IndexKind::hwp_document;
        case core::IndexMedia::none: break;
        }
    }
    return text_kind_of_extension(extension);
}

} // namespace vorna::content
