// The cards of the Content Index Settings sheet: the box that stacks rows
// with inset dividers, the row bodies with a header and a trailing control,
// and the list card of indexed folders, excluded folders or patterns, each
// entry with its remove button and, for indexed folders, its progress.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/stores/index_progress.h"
#include "kelv/element/element.h"
#include "ui/sheets/sheet.h"
#include "uikit/palette.h"

namespace vorna::ui {

kelv::Div card_frame();
kelv::AnyElement card_list(std::vector<kelv::AnyElement> rows, const uikit::Palette& palette);
kelv::AnyElement card_title(std::string text, const uikit::Palette& palette);
kelv::AnyElement card_note(std::string text, const uikit::Palette& palette);
kelv::AnyElement card_status_row(kelv::AnyElement lead, std::optional<kelv::AnyElement> second,
                                 std::optional<kelv::AnyElement> trailing);
kelv::AnyElement card_setting_row(kelv::AnyElement title, kelv::AnyElement description,
                                  std::optional<kelv::AnyElement> control);

enum class IndexListKind : unsigned char { folders = 0, excluded = 1, patterns = 2 };

struct IndexListCardContext {
    const uikit::Palette& palette;
    // Each indexed folder's progress, by the folder's text as listed.
    const std::map<std::string, core::FolderProgress>& progress;
    // The sheet's status line, which a folder's own line does not repeat.
    const std::string& status_line;
};

// How far a folder's bar is filled; none: no bar.
std::optional<float> folder_progress_fraction(const core::FolderProgress& progress);

kelv::AnyElement render_index_list_card(const IndexListCardContext& context, std::string title,
                                        const std::vector<std::string>& entries, IndexListKind kind, ExplorerView& view,
                                        kelv::Window& window, SheetCx& cx);

} // namespace vorna::ui
