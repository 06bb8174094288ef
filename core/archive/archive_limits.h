// The adapters that hold an extraction to its limits and its cancel flag:
// the writer of one member, the discarding sink, and a reader over a
// decompression layer. A refusal is a plain I/O error; the matching
// ArchiveError is recorded beside it so the caller can report Cancelled or
// SizeLimit instead of a generic failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/unique_fd.h"
#include "core/archive/archive_error.h"
#include "core/fs/fs_error.h"

namespace vorna::core {

struct ArchiveLimits {
    std::uint64_t max_entries = 200000;
    std::uint64_t max_listing_path_bytes = 67108864;     // 64 MiB
    std::uint64_t tar_total_bytes = 5368709120;          // 5 GiB
    std::uint64_t tar_header_bytes = 33554432;           // 32 MiB
    std::uint64_t extract_bytes = 4294967296;            // 4 GiB
    std::uint64_t decoder_memory_kib = 262144;
};

namespace limit_text {
inline constexpr std::string_view cancelled = "취소";
inline constexpr std::string_view exceeded = "한도 초과";
} // namespace limit_text

// Anything that delivers bytes in order: a file, a decoder, a limited view.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    // Up to into.size() bytes; 0 only at the end of the data.
    virtual FsResult<std::size_t> read(std::span<std::uint8_t> into) = 0;
};

struct ProgressReport {
    std::string name;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const ProgressReport&) const = default;
};

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct ExtractBudget {
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    ArchiveLimits limits;
    std::uint64_t output_budget = limits.extract_bytes;
    std::uint64_t skip_budget = limits.extract_bytes;
    std::uint64_t bytes_written = 0;
    std::uint64_t progress_total = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> input_counter; // tar family only
    std::function<void(const ProgressReport&)> progress_sink;
    std::string current_name;
    std::optional<ArchiveError> recorded_error;
    std::optional<std::string> wanted_path;
    bool stop = false;

    // The discarding sink: member data that is decoded but not kept.
    FsResult<std::size_t> charge(std::size_t n);
    // The recorded refusal when there is one (taken out of the record),
    // otherwise the conversion of the I/O error.
    ArchiveError take_limit_error(const FsError& error);
    void report();

    // Records the refusal when the cancel flag is set.
    std::optional<FsError> refuse_if_cancelled();
    FsError refuse_over_limit();
};

// The target of one member's data; owns the file and gives it its
// modification time when it goes.
class LimitedWriter {
public:
    LimitedWriter(ExtractBudget& budget, base::UniqueFd file, std::optional<std::int64_t> modified);
    ~LimitedWriter();
    LimitedWriter(const LimitedWriter&) = delete;
    LimitedWriter& operator=(const LimitedWriter&) = delete;

    FsResult<std::size_t> write(std::span<const std::uint8_t> bytes);
    std::uint64_t written() const { return written_; }

private:
    ExtractBudget& budget_;
    base::UniqueFd file_;
    std::optional<std::int64_t> modified_;
    std::uint64_t written_ = 0;
};

// The counters of one size-limited reading stack.
struct LimitState {
    std::uint64_t total_count = 0;
    std::uint64_t phase_count = 0;
    std::uint64_t phase_limit = 0;
    std::uint64_t total_limit = 0;
    std::optional<ArchiveError> recorded_error;

    ArchiveError take_limit_error(const FsError& error);
};

class LimitedReader final : public ByteReader {
public:
    LimitedReader(ByteReader& inner, LimitState& state, CancelFlag cancel)
        : inner_(inner), state_(state), cancel_(std::move(cancel)) {}

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    ByteReader& inner_;
    LimitState& state_;
    CancelFlag cancel_;
};

} // namespace vorna::core
