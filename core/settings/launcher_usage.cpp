#include "core/settings/launcher_usage.h"

namespace vorna::core {
namespace {

const auto& search_record() {
    static const auto record = json::record<Search>("struct Search", json::field("text", &Search::text),
                                                    json::field("content", &Search::content));
    return record;
}

} // namespace

Use use_from_mac_use(const MacUse& mac) {
    return Use{mac.count, mac.last ? *mac.last + mac_epoch_offset : mac_use_never, mac.queries};
}

std::expected<Search, json::JsonError> SearchForm::read(const json::JsonValue& value) const {
    if (!value.is_object() || value.find("contentHistory") == nullptr) return search_record().read(value);
    // Read the earlier name as the current one; both given is a repeated field.
    json::JsonValue renamed = value;
    renamed.set_source_offset(value.source_offset());
    for (json::JsonMember& member : renamed.as_object())
        if (member.key == "contentHistory") member.key = "content";
    return search_record().read(renamed);
}

void SearchForm::write(json::JsonWriter& writer, const Search& search) const {
    search_record().write(writer, search);
}

std::expected<EarlierSearch, json::JsonError> EarlierSearchForm::read(const json::JsonValue& value) const {
    if (value.is_object() && value.find("text") != nullptr && value.find("content") == nullptr &&
        value.find("contentHistory") == nullptr)
        return std::unexpected(json::missing_field("contentHistory", value));
    auto search = SearchForm().read(value);
    if (!search) return std::unexpected(std::move(search.error()));
    return EarlierSearch{std::move(*search)};
}

void EarlierSearchForm::write(json::JsonWriter& writer, const EarlierSearch& earlier) const {
    SearchForm().write(writer, earlier.search);
}

std::expected<std::optional<Search>, json::JsonError> json_read_optional_search(const json::JsonValue& value) {
    return json::read_json<std::optional<Search>>(value);
}

} // namespace vorna::core
