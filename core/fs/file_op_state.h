// The process-wide record of the program's own file operations: a generation
// that moves whenever they changed something, and a flag per running
// operation. Readers take a consistent snapshot under its lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace vorna::core {

struct FileOpState {
    std::uint64_t generation = 0;
    bool busy = false; // some entry's flag is 1
    bool operator==(const FileOpState&) const = default;
};

class FileOpTable {
public:
    // Created on first use, empty until something is put in it.
    static FileOpTable& instance();

    FileOpState read() const;
    void advance_generation();
    void set_flag(const std::string& key, std::uint8_t flag);
    void remove(const std::string& key);

private:
    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0;
    std::map<std::string, std::uint8_t> flags_;
};

} // namespace vorna::core
