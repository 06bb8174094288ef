// The tab strip: one tab per tab of the focused pane, the new-tab button and
// a drag area that moves the window. Tabs share one width, from the strip's
// width as last laid out.
#pragma once

#include <cstddef>

namespace vorna::ui {

// Each tab's width for a strip `strip_width` wide (0 before the first layout
// counts as 1100) holding `tabs` tabs: between 34 and 220 px.
float tab_width(float strip_width, std::size_t tabs);

// The width left for the tabs row: the strip minus the new-tab slot and the
// trailing drag area's minimum, never below 0.
float tabs_available_width(float strip_width);

} // namespace vorna::ui
