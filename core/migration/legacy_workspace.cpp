#include "core/migration/legacy_workspace.h"

namespace vorna::core {

std::expected<std::vector<Peer>, json::JsonError> read_windows_peers(const json::JsonValue& value) {
    return json::from_json_value<std::vector<Peer>>(value);
}

} // namespace vorna::core
