#include "core/update/source_item.h"

namespace vorna::core {

void write_source_item_member(json::JsonWriter& writer, const std::optional<SourceItem>& item) {
    writer.key("source_item");
    json::write_json(writer, item);
}

} // namespace vorna::core
