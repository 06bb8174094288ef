// A decoding layer run on a thread of its own, a few blocks ahead of its
// reader, so that decoding and what the reader does with the bytes (writing
// them into files) overlap instead of taking turns. The reader gets the same
// bytes, the same end and the same error, in the same order, as from the
// layer itself. Gzip data is checked against its members' trailers on the
// reading side, which keeps the CRC off the decoding thread.
//
// From construction until destruction only the decoding thread uses the
// layer and what lies under it; destruction stops and joins that thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/archive/archive_limits.h"
#include "core/archive/inflate_reader.h"

namespace vorna::core {

class ReadAheadReader final : public ByteReader {
public:
    // How much of the file the layer has taken: `used` is read on the
    // decoding thread as each block is done, and `counter`, when there is
    // one, is given each block's share when the reader comes to the block.
    struct InputCount {
        const std::uint64_t* used = nullptr;
        std::shared_ptr<std::atomic<std::uint64_t>> counter;
    };

    static constexpr std::size_t block_size = std::size_t{1} << 20;
    static constexpr std::size_t block_count = 4;

    ReadAheadReader(ByteReader& layer, InputCount input);
    // The gzip trailers are checked here, as the bytes are read.
    ReadAheadReader(InflateReader& gzip, InputCount input);
    ~ReadAheadReader() override;
    ReadAheadReader(const ReadAheadReader&) = delete;
    ReadAheadReader& operator=(const ReadAheadReader&) = delete;

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t length = 0;
        std::vector<GzipMemberEnd> ends; // offsets in this block
        std::uint64_t input_used = 0;
        bool last = false; // the data ends after this block, with `error` when it failed
        std::optional<FsError> error;
    };

    void start();
    void run();
    void fill(Block& block);
    void next_block();
    FsResult<void> check_end();

    ByteReader& layer_;
    InflateReader* gzip_ = nullptr;
    InputCount input_;
    std::array<Block, block_count> blocks_;

    std::mutex mutex_;
    std::condition_variable filled_;
    std::condition_variable freed_;
    std::uint64_t produced_ = 0; // blocks filled, under the mutex
    std::uint64_t released_ = 0; // blocks given back, under the mutex
    std::atomic<bool> stopping_ = false;
    std::thread thread_;

    // The reading side's own state.
    Block* current_ = nullptr;
    std::uint64_t taken_ = 0;
    std::size_t position_ = 0;
    std::size_t next_end_ = 0;
    std::uint64_t counted_ = 0;
    GzipCheck check_;
    std::optional<FsError> failed_;
};

} // namespace vorna::core
