#include "core/update/updater.h"

namespace vorna::core {

bool update_required(const UpdateGateFields& fields) {
    if (!fields.policy_address || !fields.latest_version) return false;
    const std::uint64_t limit = fields.update_type == 2 ? fields.latest_build : fields.min_supported_build;
    return fields.running_build < limit;
}

} // namespace vorna::core
