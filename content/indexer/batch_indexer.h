// A batch of new, changed or re-queued files becomes rows of the content
// index in three phases: extraction on a few worker threads (no database),
// which also cut each text into the tokens the index stores, embedding on
// the calling thread, then one write transaction that stores every result by
// compare-and-store. A file that changed while it was read is dropped by the
// store and picked up by a later scan. A scan hands its batches to a
// `BatchPipeline`, which reads the next batch while it stores the one before.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/index_kind.h"
#include "content/index/index_records.h"
#include "content/indexer/indexer_context.h"
#include "content/indexer/scan_report.h"
#include "core/entry/entry.h"
#include "core/scope/scope_walk.h"

namespace vorna::content {

inline constexpr std::size_t batch_files = 48;
inline constexpr std::uint64_t picture_read_limit = 64ull * 1024 * 1024;

// The content kind of a file name; none for a name the index does not read.
std::optional<IndexKind> content_kind_of(std::string_view name);

struct BatchFile {
    core::Entry entry;                 // path, size and modified are used
    IndexKind kind = IndexKind::plain_text;
    std::optional<FileStamp> indexed;  // what the index holds for the path
};

// The stamp a file is stored with: an absent size is 0, an absent time 0.0.
FileStamp stamp_of(const core::Entry& entry);

struct FileExtraction {
    std::vector<StoredFragment> fragments;
    std::vector<WindowClear> window_clears;
    std::vector<double> windows;
    std::optional<std::string> text;
    std::optional<IndexTokens> tokens; // of text
    bool partial_windows = false;
    bool keep_existing = false;
};

struct BatchOptions {
    std::size_t workers = 1; // 0 counts as 1
    std::chrono::nanoseconds pause{0}; // slept after each batch
};

// Half the processors available to the process (at least 1); on battery one
// worker and 150 ms of pause, in low-power mode one worker and 400 ms.
BatchOptions batch_options_for(const PowerState& power);

// Where a batch's files lie and what the scan knew of them.
struct BatchScope {
    std::string_view root;                     // as configured
    const std::optional<std::string>& canonical_root; // none: no file can be opened
    std::span<const std::string> skip_mounts;
    const std::set<std::string>& pending;      // native paths queued for vectors
    const std::set<std::string>& repage;       // native paths queued for re-reading
};

// True when every file was handled; false when cancelled (then
// report.cancelled is set). A database error rolls the whole batch back.
IndexResult<bool> index_batch(const IndexerContext& context, const BatchScope& scope,
                              std::span<const BatchFile> files, const BatchOptions& options,
                              const std::atomic<bool>& cancel, ScanReport& report);

struct BatchReading;

// Batches in the order a walk fills them: each is read on worker threads
// while the calling thread stores the batch before it, so that the reading
// of texts and the writing of the index overlap. With a pause between
// batches (on battery, in low-power mode) each batch is read and stored in
// turn, as `index_batch` does. The context, scope and cancel flag must
// outlive the pipeline; a batch still being read when it ends is dropped.
class BatchPipeline {
public:
    BatchPipeline(const IndexerContext& context, const BatchScope& scope, const BatchOptions& options,
                  const std::atomic<bool>& cancel, ScanReport& report);
    BatchPipeline(const BatchPipeline&) = delete;
    BatchPipeline& operator=(const BatchPipeline&) = delete;
    ~BatchPipeline();

    // Starts reading files, then stores the batch read before it (if any):
    // index_batch's answer for that batch.
    IndexResult<bool> add(std::vector<BatchFile> files);
    // Stores the batch still being read; true when there is none.
    IndexResult<bool> finish();
    // Files handed in and not stored yet.
    std::size_t waiting() const;

private:
    const IndexerContext& context_;
    const BatchScope& scope_;
    BatchOptions options_;
    const std::atomic<bool>& cancel_;
    ScanReport& report_;
    std::unique_ptr<BatchReading> reading_;
};

// The work on one file, with the scope check of the worker that runs it.
std::optional<FileExtraction> extract_batch_file(const IndexerContext& context,
                                                 const std::optional<std::string>& canonical_root,
                                                 std::string_view root, const core::ScopeWalker& walker,
                                                 std::string_view path, IndexKind kind,
                                                 const std::atomic<bool>& cancel);

// What the store gets of an extraction and its vector.
StoreRequest store_request_for(const IndexerContext& context, FileExtraction extraction,
                               std::optional<std::vector<float>> vector);

// expected_pending of the store: 2 (not compared) without an embedder.
std::uint8_t expected_pending_for(const IndexerContext& context, bool in_pending);

// The document vector of a text, when an embedder is there and answers.
std::optional<std::vector<float>> embed_text(const IndexerContext& context, const std::optional<std::string>& text);

} // namespace vorna::content
