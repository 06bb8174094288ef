#include "content/indexer/batch_indexer.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <thread>
#include <variant>

#include "base/thread_name.h"
#include "content/extract/media_extraction.h"
#include "content/extract/pdf_text.h"
#include "content/extract/scratch_folder.h"
#include "core/fs/open_file.h"
#include "core/path/path.h"
#include "core/scope/path_resolution.h"

namespace vorna::content {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view worker_start_failed = "색인 작업 스레드를 시작할 수 없습니다.";
constexpr std::string_view worker_failed = "색인 작업 스레드가 비정상으로 끝났습니다.";

// One file's result: untouched until a worker reaches it.
struct Untouched {};
struct Empty {};
using Slot = std::variant<Untouched, Empty, FileExtraction>;

std::optional<std::string> path_below_canonical(std::string_view canonical_root, std::string_view root,
                                                std::string_view path) {
    const auto root_parts = core::standard_components(root);
    const auto parts = core::standard_components(path);
    if (parts.size() <= root_parts.size()) return std::nullopt;
    std::string joined(canonical_root);
    for (std::size_t i = root_parts.size(); i < parts.size(); ++i) joined = core::join_path(joined, parts[i]);
    return joined;
}

std::optional<std::string> read_picture(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || static_cast<std::uint64_t>(status.st_size) > picture_read_limit)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (bytes.size() <= picture_read_limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (bytes.size() > picture_read_limit) return std::nullopt;
    return bytes;
}

void embed_picture(const IndexerContext& context, base::UniqueFd fd, FileExtraction& extraction) {
    if (!context.embedder || !context.embedder->supports_media() || !context.picture_converter) return;
    const auto bytes = read_picture(fd.get());
    fd.reset();
    if (!bytes) return;
    const auto converted = context.picture_converter->convert(*bytes);
    if (!converted) return;
    auto vector = context.embedder->embed_media(MediaInputKind::picture, *converted);
    if (!vector) {
        extraction.partial_windows = true;
        return;
    }
    const auto picture = static_cast<std::uint8_t>(VectorKind::Picture);
    extraction.fragments.push_back({.seconds = 0.0, .kind = picture, .vector = std::move(*vector)});
    extraction.windows.push_back(0.0);
    extraction.window_clears.push_back({.kind = picture, .window = 0.0});
}

std::optional<FileExtraction> extract_media_file(const IndexerContext& context, base::UniqueFd fd,
                                                 std::string_view path, bool is_video,
                                                 const std::atomic<bool>& cancel) {
    if (!context.media_tools) return std::nullopt;
    auto staged = copy_to_scratch(std::move(fd), path);
    if (!staged) return std::nullopt;
    if (!*staged) return FileExtraction{};
    const std::uint64_t stamp = context.media_state_stamp();
    const MediaEngines engines{.tools = *context.media_tools,
                               .recognizer = context.text_recognizer.get(),
                               .embedder = context.embedder.get(),
                               .transcriber = context.transcriber.get()};
    auto media = extract_media(engines, (*staged)->path, is_video, cancel);
    staged->reset(); // removes the scratch copy
    if (cancel.load() || context.media_state_stamp() != stamp || !context.media_available()) return std::nullopt;
    FileExtraction extraction;
    if (!media) {
        extraction.keep_existing = true;
        return extraction;
    }
    for (MediaFragment& fragment : media->fragments)
        extraction.fragments.push_back({.seconds = fragment.seconds,
                                        .kind = static_cast<std::uint8_t>(fragment.kind),
                                        .vector = std::move(fragment.vector)});
    for (const FragmentSlot& slot : media->slots)
        extraction.window_clears.push_back({.kind = static_cast<std::uint8_t>(slot.kind), .window = slot.window});
    extraction.windows = std::move(media->fragment_windows);
    extraction.text = std::move(media->text);
    extraction.partial_windows = media->incomplete;
    return extraction;
}

} // namespace

std::optional<IndexKind> content_kind_of(std::string_view name) { return index_kind_of_name(name); }

FileStamp stamp_of(const core::Entry& entry) {
    return FileStamp{.size = static_cast<std::int64_t>(entry.size.value_or(0)),
                     .modified = entry.modified.value_or(0.0)};
}

BatchOptions batch_options_for(const PowerState& power) {
    BatchOptions options;
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t set;
    const int usable = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : static_cast<int>(processors);
    options.workers = usable > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(usable) / 2) : 1;
    if (power.low_power()) {
        options.workers = 1;
        options.pause = 400ms;
    } else if (power.on_battery()) {
        options.workers = 1;
        options.pause = 150ms;
    }
    return options;
}

std::optional<FileExtraction> extract_batch_file(const IndexerContext& context,
                                                 const std::optional<std::string>& canonical_root,
                                                 std::string_view root, const core::ScopeWalker& walker,
                                                 std::string_view path, IndexKind kind,
                                                 const std::atomic<bool>& cancel) {
    if (!core::path_key_within(path, root)) return std::nullopt;
    if (walker.walk(context.exclusions, path) != 0) return std::nullopt;
    if (!canonical_root) return std::nullopt;
    const auto below = path_below_canonical(*canonical_root, root, path);
    if (!below) return std::nullopt;
    auto file = core::open_file_within(*canonical_root, *below);
    if (!file) return std::nullopt;

    FileExtraction extraction;
    switch (kind) {
    case IndexKind::plain_text:
    case IndexKind::markup:
    case IndexKind::rich_text:
    case IndexKind::package_document:
    case IndexKind::hwp_document:
        extraction.text = extract_text(path, std::move(file->fd), context.text_reader);
        break;
    case IndexKind::pdf:
        extraction.text = extract_pdf_text(std::move(file->fd));
        if (!extraction.text && context.text_recognizer) extraction.text = context.text_recognizer->recognize(path);
        break;
    case IndexKind::picture:
        embed_picture(context, std::move(file->fd), extraction);
        if (context.text_recognizer) extraction.text = context.text_recognizer->recognize(path);
        break;
    case IndexKind::sound:
    case IndexKind::video: {
        auto media = extract_media_file(context, std::move(file->fd), path, kind == IndexKind::video, cancel);
        if (!media) return std::nullopt;
        extraction = std::move(*media);
        break;
    }
    }
    if (extraction.text) {
        extraction.text = finish_extracted_text(std::move(*extraction.text));
        extraction.tokens = index_tokens(*extraction.text);
    }
    return extraction;
}

std::optional<std::vector<float>> embed_text(const IndexerContext& context, const std::optional<std::string>& text) {
    if (!context.embedder || !text) return std::nullopt;
    auto vector = context.embedder->embed_document(*text);
    if (!vector) return std::nullopt;
    return std::move(*vector);
}

std::uint8_t expected_pending_for(const IndexerContext& context, bool in_pending) {
    if (!context.embedder) return 2;
    return in_pending ? 1 : 0;
}

StoreRequest store_request_for(const IndexerContext& context, FileExtraction extraction,
                               std::optional<std::vector<float>> vector) {
    StoreRequest request;
    const bool has_text = extraction.text.has_value();
    if (context.embedder) {
        request.queue_pending = has_text && !vector ? true : extraction.partial_windows;
        request.partial_windows = extraction.partial_windows;
    }
    request.text = std::move(extraction.text);
    request.tokens = std::move(extraction.tokens);
    request.vector = std::move(vector);
    request.fragments = std::move(extraction.fragments);
    request.window_clears = std::move(extraction.window_clears);
    request.windows = std::move(extraction.windows);
    request.keep_existing = extraction.keep_existing;
    return request;
}

// A batch on its way: the files, what the scan knew of them, and the slots
// its workers fill.
struct BatchReading {
    std::vector<BatchFile> files;
    std::vector<std::string> native;
    std::vector<bool> repage_marked;
    // Each slot is written by the one worker its index was handed to and read
    // only after every worker has joined, so the slots need no lock.
    std::vector<Slot> slots;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> worker_broke{false};
    bool start_failed = false;
    // Last, so that the workers are joined before the slots go.
    std::vector<std::jthread> workers;

    ~BatchReading() { join(); }
    void join() {
        for (std::jthread& worker : workers) worker.join();
        workers.clear();
    }
};

namespace {

// Starts the workers on the batch's files; a cancelled scan starts none and
// leaves every slot untouched.
std::unique_ptr<BatchReading> start_reading(const IndexerContext& context, const BatchScope& scope,
                                            std::vector<BatchFile> files, const BatchOptions& options,
                                            const std::atomic<bool>& cancel) {
    auto reading = std::make_unique<BatchReading>();
    reading->files = std::move(files);
    for (const BatchFile& file : reading->files) {
        reading->native.push_back(core::native_path(file.entry.path));
        reading->repage_marked.push_back(file.indexed && *file.indexed == stamp_of(file.entry) &&
                                         scope.repage.contains(reading->native.back()));
    }
    reading->slots.resize(reading->files.size());
    if (cancel.load()) return reading;

    BatchReading& batch = *reading;
    const auto run_worker = [&context, &scope, &cancel, &batch](std::size_t number) {
        base::set_thread_name("vorna-index-" + std::to_string(number));
        try {
            const core::ScopeWalker walker{.mounts = {scope.skip_mounts.begin(), scope.skip_mounts.end()}};
            for (;;) {
                const std::size_t i = batch.next.fetch_add(1);
                if (i >= batch.files.size() || cancel.load()) break;
                auto extraction = extract_batch_file(context, scope.canonical_root, scope.root, walker,
                                                     batch.files[i].entry.path, batch.files[i].kind, cancel);
                if (extraction) batch.slots[i] = std::move(*extraction);
                else batch.slots[i] = Empty{};
            }
        } catch (...) {
            batch.worker_broke = true;
        }
    };
    const std::size_t worker_count = std::min(std::max<std::size_t>(options.workers, 1), batch.files.size());
    try {
        for (std::size_t n = 0; n < worker_count; ++n) batch.workers.emplace_back(run_worker, n);
    } catch (const std::system_error&) {
        batch.start_failed = batch.workers.empty();
    }
    return reading;
}

// Joins the batch's workers, embeds its texts and stores every result in one
// write transaction.
IndexResult<bool> store_reading(const IndexerContext& context, const BatchScope& scope, BatchReading& batch,
                                const BatchOptions& options, const std::atomic<bool>& cancel, ScanReport& report) {
    batch.join();
    if (batch.start_failed) return std::unexpected(IndexError::sqlite(SQLITE_ERROR, std::string(worker_start_failed)));
    if (batch.worker_broke) return std::unexpected(IndexError::sqlite(SQLITE_ERROR, std::string(worker_failed)));
    if (cancel.load() && batch.next.load() == 0) {
        report.cancelled = true;
        return false;
    }
    const std::span<const BatchFile> files = batch.files;
    std::vector<Slot>& slots = batch.slots;

    std::vector<std::optional<std::vector<float>>> vectors(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (batch.repage_marked[i] && !scope.pending.contains(batch.native[i])) continue;
        if (const auto* extraction = std::get_if<FileExtraction>(&slots[i]))
            vectors[i] = embed_text(context, extraction->text);
    }

    auto stored = context.index->with_write_txn(context.stopped_flag(), [&](IndexTxn& txn) -> IndexResult<bool> {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (std::holds_alternative<Untouched>(slots[i])) continue;
            auto* extraction = std::get_if<FileExtraction>(&slots[i]);
            const FileStamp stamp = stamp_of(files[i].entry);
            const bool in_pending = scope.pending.contains(batch.native[i]);
            if (batch.repage_marked[i]) {
                const std::optional<std::string> text = extraction ? extraction->text : std::nullopt;
                auto done = txn.store_repage_result(files[i].entry.path, static_cast<std::uint64_t>(stamp.size),
                                                    stamp.modified, text, vectors[i], in_pending);
                if (!done) return std::unexpected(done.error());
                (*done ? report.updated : report.without_text) += 1;
                continue;
            }
            if (!extraction) {
                report.without_text += 1;
                continue;
            }
            const bool has_text = extraction->text.has_value();
            auto done = txn.store_file(files[i].entry.path, files[i].indexed,
                                       expected_pending_for(context, in_pending), stamp,
                                       store_request_for(context, std::move(*extraction), std::move(vectors[i])));
            if (!done) return std::unexpected(done.error());
            if (!*done) {
                report.unchanged += 1;
                continue;
            }
            (files[i].indexed ? report.updated : report.added) += 1;
            if (!has_text) report.without_text += 1;
        }
        return true;
    });
    if (!stored) return std::unexpected(stored.error());

    for (const Slot& slot : slots) {
        if (std::holds_alternative<Untouched>(slot)) {
            report.cancelled = true;
            return false;
        }
    }
    if (options.pause > 0ns) std::this_thread::sleep_for(options.pause);
    return true;
}

} // namespace

IndexResult<bool> index_batch(const IndexerContext& context, const BatchScope& scope,
                              std::span<const BatchFile> files, const BatchOptions& options,
                              const std::atomic<bool>& cancel, ScanReport& report) {
    if (cancel.load()) {
        report.cancelled = true;
        return false;
    }
    auto reading = start_reading(context, scope, {files.begin(), files.end()}, options, cancel);
    return store_reading(context, scope, *reading, options, cancel, report);
}

BatchPipeline::BatchPipeline(const IndexerContext& context, const BatchScope& scope, const BatchOptions& options,
                             const std::atomic<bool>& cancel, ScanReport& report)
    : context_(context), scope_(scope), options_(options), cancel_(cancel), report_(report) {}

BatchPipeline::~BatchPipeline() = default;

IndexResult<bool> BatchPipeline::add(std::vector<BatchFile> files) {
    if (options_.pause > 0ns) {
        if (auto done = finish(); !done || !*done) return done;
        return index_batch(context_, scope_, files, options_, cancel_, report_);
    }
    // The batch before is read to its end first, so that no more than the
    // workers the options give read at once.
    std::unique_ptr<BatchReading> before = std::move(reading_);
    if (before) before->join();
    // A cancelled scan starts no further batch; what was read is stored.
    const bool cancelled = cancel_.load();
    if (!cancelled) reading_ = start_reading(context_, scope_, std::move(files), options_, cancel_);
    IndexResult<bool> done = true;
    if (before) done = store_reading(context_, scope_, *before, options_, cancel_, report_);
    if (done && *done && cancelled) {
        report_.cancelled = true;
        return false;
    }
    return done;
}

IndexResult<bool> BatchPipeline::finish() {
    if (!reading_) return true;
    const std::unique_ptr<BatchReading> last = std::move(reading_);
    return store_reading(context_, scope_, *last, options_, cancel_, report_);
}

std::size_t BatchPipeline::waiting() const { return reading_ ? reading_->files.size() : 0; }

} // namespace vorna::content
