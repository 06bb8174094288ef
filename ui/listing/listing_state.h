// What an explorer window keeps of its listing between frames: gestures in
// progress on the details table, where the listing was last laid out, the
// inline rename field and the folders the columns mode has read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/entry/entry.h"
#include "core/view_state/view_state.h"
#include "kelv/element/text_input.h"

namespace vorna::ui {

// A ListColumn as one byte, 255 for none.
inline constexpr std::uint8_t no_column = 255;

// A column edge being dragged: from the press on its resize handle to the
// button's release anywhere in the window.
struct ColumnResize {
    float start_x = 0;
    std::uint8_t column = no_column;
    double start_width = 0;
};

// The details table's scroll thumb being dragged.
struct TableThumbDrag {
    bool active = false;
    float start_x = 0;
    float start_offset = 0;
};

// A folder of the columns mode, as read for it.
struct ColumnFolder {
    std::vector<core::Entry> entries;
    bool loading = true;
    bool failed = false;
};

struct ListingCells {
    float listing_width = 900; // the listing area as last laid out
    std::map<core::ListColumn, float> measured_column_widths;
};

struct InlineRenameField {
    kelv::TextInputHandle input;
    std::string path; // the item the field edits
};

} // namespace vorna::ui
