#include "core/fs/file_op_state.h"

namespace vorna::core {

FileOpTable& FileOpTable::instance() {
    static FileOpTable table;
    return table;
}

FileOpState FileOpTable::read() const {
    std::lock_guard lock(mutex_);
    FileOpState state{.generation = generation_};
    for (const auto& [key, flag] : flags_)
        if (flag == 1) state.busy = true;
    return state;
}

void FileOpTable::advance_generation() {
    std::lock_guard lock(mutex_);
    ++generation_;
}

void FileOpTable::set_flag(const std::string& key, std::uint8_t flag) {
    std::lock_guard lock(mutex_);
    flags_[key] = flag;
}

void FileOpTable::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    flags_.erase(key);
}

} // namespace vorna::core
