// The content search as the search field uses it: one folder's text hits
// from the content index, then files close in meaning, every hit checked
// against the disk and the exclusions; the name search where the folder has
// nothing indexed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/media_engines.h"
#include "content/index/content_index.h"
#include "content/search/search_scopes.h"
#include "content/search/semantic_search.h"
#include "core/fs/local_file_system.h"
#include "core/search/search_worker.h"

namespace vorna::content {

struct ContentSearcherParts {
    SharedContentIndex index;
    // Walked by the name search of folders with nothing indexed.
    std::shared_ptr<const core::LocalFileSystem> fs;
    // None when semantic search is not installed.
    std::shared_ptr<const Embedder> embedder;
    ServiceExclusionsReader service_exclusions;
    std::vector<std::string> excluded;
};

// Shared by the search threads; nothing in it changes after creation.
class ContentSearcher final : public core::ContentSearcher {
public:
    explicit ContentSearcher(ContentSearcherParts parts) : parts_(std::move(parts)) {}

    core::SearchBatch search(std::string_view folder, const core::SearchQuery& query, const core::TagLookup& tags,
                             std::uint64_t limit, const std::atomic<bool>& cancel) const override;

    ContentIndex& index() const { return *parts_.index; }
    const Embedder* embedder() const { return parts_.embedder.get(); }
    // The excluded folders as of now (the service's list may change).
    ScopeExclusions exclusions() const { return excluded_folders(parts_.excluded, parts_.service_exclusions); }

private:
    ContentSearcherParts parts_;
};

// The label of a semantic hit: why the file is close, and where for scenes
// and sound pieces.
std::string match_reason_text(const SemanticCandidate& candidate);

}  // namespace vorna::content
