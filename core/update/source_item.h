// The source item of a transfer-recovery journal record: the identity text
// of the item a transfer started from and, when known, its object text. The
// journal writes it compactly: {"identity":"...","object":null}.
#pragma once

#include <optional>
#include <string>

#include "core/json/json_record.h"

namespace vorna::core {

struct SourceItem {
    std::string identity;
    std::optional<std::string> object;
    friend bool operator==(const SourceItem&, const SourceItem&) = default;
};

inline auto json_form(json::Of<SourceItem>) {
    return json::record<SourceItem>("struct SourceItem", json::field("identity", &SourceItem::identity),
                                    json::field("object", &SourceItem::object));
}

// Writes the member "source_item": the item, or null without one.
void write_source_item_member(json::JsonWriter& writer, const std::optional<SourceItem>& item);

} // namespace vorna::core
