// The indexing service's context: the index, the file-system object, the
// exclusion list, the mount reader, the stopped flag and the optional
// engines; everything that walks, filters and writes on the service's
// behalf reads it. Also the service options kept beside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/extracted_text.h"
#include "content/extract/media_engines.h"
#include "content/index/content_index.h"
#include "core/fs/local_file_system.h"
#include "core/scope/exclusions.h"

namespace vorna::content {

// Reads the system's mount points; the service's reads /proc/self/mounts.
using MountReader = std::function<std::vector<std::string>()>;

// What the engine interfaces do not tell about themselves but the index must
// record to know when to redo work: filled by whoever installs the engines.
struct EngineFacts {
    std::string embedder_model;                    // Embedder's model id
    std::string transcriber_model;                 // empty without a transcriber
    std::optional<std::string> pdf_reader;         // the PDF reader's identity; none: no PDF reader configured
    std::vector<std::string> picture_formats;      // picture extensions the converter adds
    std::vector<std::string> media_formats;        // media extensions the tools add
    // Whether the media tools can run now, and a stamp that changes whenever
    // they are installed, removed or replaced. Without them: available, stamp 0.
    std::function<bool()> media_available;
    std::function<std::uint64_t()> media_state_stamp;
    // Whether PDFs can be read now; without it, whether the PDF reader module opens.
    std::function<bool()> pdfs_readable;
};

// What the caller hands to IndexerContext::make.
struct IndexerSettings {
    std::vector<std::string> exclusions; // excluded folders, then name patterns
    std::optional<std::vector<std::string>> excluded_folders;
    double started_at = 0;
    bool flag = false; // hidden names below a root are scheduled too
};

struct IndexerContext {
    std::vector<std::string> exclusions;
    std::optional<std::vector<std::string>> excluded_folders;
    double started_at = 0;
    bool flag = false;
    std::optional<std::string> home;
    SharedContentIndex index;
    std::shared_ptr<const core::LocalFileSystem> fs;
    MountReader mounts;
    std::shared_ptr<std::atomic<bool>> stopped;

    std::shared_ptr<const TextRecognizer> text_recognizer;
    std::shared_ptr<const Embedder> embedder;
    std::shared_ptr<const MediaTools> media_tools;
    std::shared_ptr<const PictureConverter> picture_converter;
    std::shared_ptr<const Transcriber> transcriber;
    EngineFacts facts;
    // The reader of plain text and markup; without one those files give no text.
    TextDocumentReader text_reader;

    // Looks up the home folder ($HOME, else the password database); no other I/O.
    static IndexerContext make(SharedContentIndex index, std::shared_ptr<const core::LocalFileSystem> fs,
                               IndexerSettings settings);

    // The path is "/" or the home folder (on path keys).
    bool is_home_or_fs_root(std::string_view path) const;
    // The media tools are configured and can run now.
    bool media_available() const;
    std::uint64_t media_state_stamp() const;
    // Pictures can give something: a text recognizer, or a converter with a
    // media-capable embedder.
    bool pictures_supported() const;
    // PDFs can give their text: while they cannot (the PDF reader module is
    // missing), they keep their rows and wait for a run that can read them,
    // rather than be stored as documents without text.
    bool pdfs_readable() const;
    // The folder entries of excluded_folders, or of the exclusion list without it.
    std::vector<std::string> excluded_folder_list() const;
    const std::atomic<bool>& stopped_flag() const { return *stopped; }
};

// The power state the batch options follow.
class PowerState {
public:
    virtual ~PowerState() = default;
    virtual bool on_battery() const { return false; }
    virtual bool low_power() const { return false; }
};

// The filter the service applies to a root and the paths below it: excluded
// folders of the context's list, mounts below the root, the slow-path probe.
core::ExclusionFilter exclusion_filter_for_root(const IndexerContext& context, std::string_view root);
// The same over mount points the caller has read already.
core::ExclusionFilter exclusion_filter_for_root(const IndexerContext& context, std::string_view root,
                                                std::vector<std::string> mounts);

} // namespace vorna::content
