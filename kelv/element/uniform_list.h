#pragma once
// A list of rows of one height that builds only the rows in view. Its scroll handle can
// bring an item into view (scroll_to_item).

#include <functional>
#include <vector>

#include "kelv/element/element.h"

namespace kelv {

class UniformList : public Element, public Styled<UniformList>, public InteractiveElement<UniformList> {
public:
    using Styled<UniformList>::self;
    using RowBuilder = std::function<std::vector<AnyElement>(size_t first, size_t end, Window&, App&)>;

    size_t item_count = 0;
    float row_height = 0;  // 0: measured from the first row
    RowBuilder build_rows;
    std::pair<size_t, size_t> built_range{0, 0};  // the rows built in the last layout

    UniformList item_height(float h) && { row_height = h; return self(); }
    bool layout_children(LayoutContext& cx) override;
};

// `id` is required: the list keeps its scroll position by it when no handle is tracked.
UniformList uniform_list(ElementId id, size_t item_count, UniformList::RowBuilder build_rows);

}  // namespace kelv
