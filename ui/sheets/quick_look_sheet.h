// Quick Look: a sheet that shows what one item holds without opening it (the
// start of a text file, a picture's thumbnail, a folder's first names, or a
// notice), as a snapshot taken when it opens. The content is read off the
// window thread: the sheet opens at once saying the preview is being
// prepared, and the read, when it arrives, replaces the record of the same
// opening only.
#pragma once

#include <string>
#include <string_view>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/entry/entry.h"
#include "core/locations/item_preview.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct QuickLook {
    std::string path;
    std::string title; // the item's name
    std::optional<std::uint64_t> size;
    std::optional<double> modified;
    bool is_file = true;
    std::uint64_t opening = 0;                        // the opening this record belongs to
    std::shared_ptr<const core::ItemPreview> content; // none: still being read

    static constexpr std::string_view name = "quick-look";
    static constexpr bool space_closes = true;

    // Opens the sheet for the entry, replacing any open sheet, and starts
    // reading its content on the background executor.
    static void show(ExplorerView& view, const core::Entry& entry, SheetCx& cx);
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
};

// A text as Quick Look lays it out: every run longer than a line's worth of
// characters with no place to break (a file of one long line) gets a break
// opportunity (U+200B) every 64 characters, so that the layout finds its
// lines at once, where a run of a hundred thousand characters took seconds.
std::string quick_look_display_text(std::string_view text);

} // namespace vorna::ui::sheet
