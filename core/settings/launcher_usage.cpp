#include "core/settings/launcher_usage.h"

namespace vorna::core {

Use use_from_mac_use(const MacUse& mac) {
    return Use{mac.count, mac.last ? *mac.last + mac_epoch_offset : mac_use_never, mac.queries};
}

} // namespace vorna::core
