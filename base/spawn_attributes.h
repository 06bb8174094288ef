// Attributes for posix_spawn that give a child a clean signal state.
#pragma once

#include <spawn.h>

namespace vorna::base {

// The program ignores SIGPIPE (a lost display or a closed pipe is an error
// value, not the end of the process), and an ignored signal stays ignored
// across exec: without this, every program we start would inherit that, and
// `yes | head` in a terminal we opened would never end. The child gets the
// default SIGPIPE and no blocked signals, whatever the calling thread has.
class SpawnAttributes {
public:
    SpawnAttributes();
    ~SpawnAttributes();
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // Starts the child in a process group of its own as well.
    void set_own_process_group();

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    short flags_ = 0;
};

} // namespace vorna::base
