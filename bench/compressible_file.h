// A file of text-like bytes that compresses about as well as ordinary
// documents, for archive benchmarks: words and numbers from a fixed seed,
// no two 1 MiB blocks alike.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace vorna::bench {

// Creates the file (it must be new); false when it cannot be written whole.
inline bool write_compressible_file(const std::string& path, std::size_t size, unsigned seed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    static const char* const words[] = {"archive ", "folder ", "vorna ", "explorer ", "member ", "data ",
                                        "zip ",     "tar ",    "name\n", "the ",      "of ",     "and "};
    std::string block;
    std::uint32_t state = seed * 2654435761u + 1;
    const std::size_t block_size = std::min<std::size_t>(size, 1 << 20);
    while (block.size() < block_size) {
        state = state * 1103515245 + 12345;
        block += words[(state >> 16) % std::size(words)];
        if ((state >> 8) % 7 == 0) block += std::to_string(state % 100000);
    }
    block.resize(block_size);
    bool whole = true;
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = std::min(block.size(), size - done);
        const ssize_t wrote = ::write(fd, block.data(), n);
        if (wrote <= 0) {
            whole = false;
            break;
        }
        done += static_cast<std::size_t>(wrote);
        block[done % block.size()] ^= 0x20; // no two blocks alike
    }
    return ::close(fd) == 0 && whole;
}

} // namespace vorna::bench
