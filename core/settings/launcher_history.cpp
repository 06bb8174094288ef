#include "core/settings/launcher_history.h"

#include <array>

#include "core/json/value_readers.h"

namespace vorna::core {
namespace {

template <class T> std::optional<json::JsonError> take(T& into, const json::JsonValue& value) {
    auto read = json::read_json<T>(value);
    if (!read) return std::move(read.error());
    into = std::move(*read);
    return std::nullopt;
}

} // namespace

std::uint64_t history_entry_count(const History& history) {
    std::uint64_t count = history.uses.size();
    for (const Search& search : history.searches)
        if (!search.content) ++count;
    return count;
}

std::expected<History, json::JsonError> HistoryForm::read(const json::JsonValue& value) const {
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct History"));
    constexpr std::array<std::string_view, 5> keys{"version", "uses", "searches", "hiddenSuggestions", "clear_id"};
    std::array<bool, keys.size()> seen{};
    History history;
    for (const json::JsonMember& member : value.as_object()) {
        std::size_t which = 0;
        while (which < keys.size() && keys[which] != member.key) ++which;
        if (which == keys.size()) continue;
        if (seen[which]) return std::unexpected(json::duplicate_field(member.key, member.key_offset));
        seen[which] = true;
        std::optional<json::JsonError> error;
        switch (which) {
        case 0: error = take(history.version, member.value); break;
        case 1: error = take(history.uses, member.value); break;
        case 2: error = take(history.searches, member.value); break;
        case 3: {
            auto set = json::json_read_string_set(member.value);
            if (!set) error = std::move(set.error());
            else history.hidden_suggestions = std::move(*set);
            break;
        }
        default: error = take(history.clear_id, member.value); break;
        }
        if (error) return std::unexpected(std::move(*error));
    }
    return history;
}

void HistoryForm::write(json::JsonWriter& writer, const History& history) const {
    writer.begin_object();
    writer.key("version");
    writer.unsigned_integer(history.version);
    writer.key("uses");
    json::write_json(writer, history.uses);
    writer.key("searches");
    writer.begin_array();
    for (const Search& search : history.searches) {
        writer.begin_object();
        writer.key("text");
        writer.string(search.text);
        writer.key("contentHistory");
        writer.boolean(search.content);
        writer.end_object();
    }
    writer.end_array();
    writer.key("hiddenSuggestions");
    writer.begin_array();
    for (const std::string& text : history.hidden_suggestions)
        writer.string(text);
    writer.end_array();
    if (history.clear_id) {
        writer.key("clear_id");
        writer.string(*history.clear_id);
    }
    writer.end_object();
}

} // namespace vorna::core
