#include "base/spawn_attributes.h"

#include <signal.h>

namespace vorna::base {

SpawnAttributes::SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    flags_ = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    posix_spawnattr_setflags(&attributes_, flags_);
}

SpawnAttributes::~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

void SpawnAttributes::set_own_process_group() {
    flags_ |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setflags(&attributes_, flags_);
    posix_spawnattr_setpgroup(&attributes_, 0);
}

} // namespace vorna::base
