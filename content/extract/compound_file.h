// A reader of compound files (the structured-storage container of older
// office documents) held in memory: streams by path and the children of a
// storage. Sector chains are checked for loops and bounds, so a damaged or
// hostile file is refused rather than followed forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

struct CompoundChild {
    std::string name;
    bool is_stream = false;
};

class CompoundFile {
  public:
    // Nothing for a bad signature, inconsistent sector tables or a
    // truncated file.
    static std::optional<CompoundFile> parse(std::string bytes);

    // The children of the storage at `path` ("/" for the root,
    // "/BodyText" below it); nothing when there is no such storage.
    std::optional<std::vector<CompoundChild>> children(std::string_view path) const;

    // At most the first `limit` bytes of the stream at `path`; nothing when
    // it is missing or its chain is damaged.
    std::optional<std::string> read_stream(std::string_view path, std::size_t limit) const;

  private:
    struct DirectoryEntry {
        std::string name;
        std::uint8_t type = 0; // 1 storage, 2 stream, 5 root
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    std::optional<std::uint32_t> find(std::string_view path) const;
    std::optional<std::vector<std::uint32_t>> child_ids(std::uint32_t storage) const;
    std::optional<std::vector<std::uint32_t>> chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                                    std::size_t max_length) const;
    std::optional<std::string> read_chain(std::uint32_t start, std::uint64_t size, std::size_t limit) const;
    std::optional<std::string> read_mini_chain(std::uint32_t start, std::uint64_t size, std::size_t limit) const;

    std::string bytes_;
    std::size_t sector_size_ = 512;
    std::size_t mini_sector_size_ = 64;
    std::uint32_t mini_cutoff_ = 4096;
    std::size_t sector_count_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> mini_fat_;
    std::vector<DirectoryEntry> entries_;
    std::string mini_stream_;
};

} // namespace vorna::content
