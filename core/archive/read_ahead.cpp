#include "core/archive/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "base/thread_name.h"

namespace vorna::core {

ReadAheadReader::ReadAheadReader(ByteReader& layer, InputCount input) : layer_(layer), input_(std::move(input)) {
    start();
}

ReadAheadReader::ReadAheadReader(InflateReader& gzip, InputCount input)
    : layer_(gzip), gzip_(&gzip), input_(std::move(input)) {
    start();
}

void ReadAheadReader::start() {
    for (Block& block : blocks_)
        block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(block_size);
    try {
        thread_ = std::thread(&ReadAheadReader::run, this);
    } catch (const std::system_error&) {
        // No thread to be had: the reader decodes each block itself.
    }
}

ReadAheadReader::~ReadAheadReader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    freed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ReadAheadReader::run() {
    base::set_thread_name("archive-decode");
    for (std::uint64_t index = 0;; ++index) {
        {
            std::unique_lock lock(mutex_);
            freed_.wait(lock, [&] { return stopping_ || index - released_ < block_count; });
            if (stopping_) return;
        }
        Block& block = blocks_[index % block_count];
        fill(block);
        const bool last = block.last;
        {
            std::lock_guard lock(mutex_);
            produced_ = index + 1;
        }
        filled_.notify_one();
        if (last) return;
    }
}

void ReadAheadReader::fill(Block& block) {
    block.length = 0;
    block.ends.clear();
    block.last = false;
    block.error.reset();
    const std::span<std::uint8_t> space(block.bytes.get(), block_size);
    while (block.length < block_size && !stopping_.load(std::memory_order_relaxed)) {
        const std::span<std::uint8_t> into = space.subspan(block.length);
        const std::size_t ends_before = block.ends.size();
        auto n = gzip_ ? gzip_->read_unchecked(into, block.ends) : layer_.read(into);
        for (std::size_t i = ends_before; i < block.ends.size(); ++i)
            block.ends[i].offset += block.length;
        if (!n) {
            if (n.error().kind == ErrorKind::Interrupted) continue;
            block.error = n.error();
            block.last = true;
            break;
        }
        if (*n == 0) {
            block.last = true;
            break;
        }
        block.length += *n;
    }
    block.input_used = input_.used ? *input_.used : 0;
}

void ReadAheadReader::next_block() {
    if (current_) {
        {
            std::lock_guard lock(mutex_);
            released_ = taken_;
        }
        freed_.notify_one();
    }
    Block& block = blocks_[taken_ % block_count];
    if (thread_.joinable()) {
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [&] { return produced_ > taken_; });
    } else {
        fill(block);
    }
    ++taken_;
    current_ = &block;
    position_ = 0;
    next_end_ = 0;
    if (input_.counter) input_.counter->fetch_add(block.input_used - counted_);
    counted_ = block.input_used;
}

// A member that ends where the reading has got to is checked before any byte
// after it is given out; one that fails stays failed.
FsResult<void> ReadAheadReader::check_end() {
    while (current_ && next_end_ < current_->ends.size() && current_->ends[next_end_].offset == position_) {
        if (auto checked = check_.end_member(current_->ends[next_end_++]); !checked) {
            failed_ = checked.error();
            return checked;
        }
    }
    return {};
}

FsResult<std::size_t> ReadAheadReader::read(std::span<std::uint8_t> into) {
    if (failed_) return fs_fail(*failed_);
    if (into.empty()) return 0;
    std::size_t got = 0;
    while (got < into.size()) {
        if (auto checked = check_end(); !checked) return std::unexpected(checked.error());
        if (!current_ || position_ == current_->length) {
            if (current_ && current_->last) {
                // Bytes first; the failure comes with the next read.
                if (!current_->error || got > 0) return got;
                failed_ = current_->error;
                return fs_fail(*failed_);
            }
            next_block();
            continue;
        }
        const std::size_t limit =
            next_end_ < current_->ends.size() ? current_->ends[next_end_].offset : current_->length;
        const std::size_t n = std::min(into.size() - got, limit - position_);
        std::memcpy(into.data() + got, current_->bytes.get() + position_, n);
        if (gzip_) check_.add(into.subspan(got, n));
        position_ += n;
        got += n;
    }
    // A member that ends with the last byte read is checked with this read,
    // as the decoder checks it in the read that takes its trailer.
    if (auto checked = check_end(); !checked) return std::unexpected(checked.error());
    return got;
}

} // namespace vorna::core
