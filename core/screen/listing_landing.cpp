#include "core/screen/listing_landing.h"

namespace vorna::core {

void ListingShape::apply_to(View& view) const {
    view.sort_key = sort_key;
    view.ascending = ascending;
    view.recent_order = recent_order;
    view.show_hidden = show_hidden;
    view.kinds = kinds;
    view.grouping = grouping;
    view.filter = filter;
    view.utc_offset = utc_offset;
}

std::shared_ptr<BuiltListing> build_listing(ListingShape shape, std::vector<Entry> entries, TagsByPathKey tags,
                                            const View::SelectionImage* image,
                                            std::shared_ptr<const NaturalKeys> title_keys) {
    auto built = std::make_shared<BuiltListing>();
    shape.apply_to(built->view);
    built->shape = std::move(shape);
    built->view.sort_context = std::move(tags);
    built->view.load_entries(std::move(entries), std::move(title_keys));
    if (image != nullptr) built->carried = built->view.carry_selection(*image);
    return built;
}

} // namespace vorna::core
