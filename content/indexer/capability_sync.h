// The index records which engines its rows were made with (meta keys
// "embedder", "pictures", "picture_formats", "scene_formats", "pdf_reader",
// "sounds"). At each start the records are brought in line with the engines
// present, and the files whose rows an appeared or changed engine would make
// differently are queued for work again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "content/indexer/indexer_context.h"

namespace vorna::content {

inline constexpr std::string_view no_embedder_model = "none";

// Installs `embedder` (or none) into the context, with `model_id` as what
// its vectors are recorded to be made with. A failure in the embedder step
// keeps the context's old embedder; keys written before a failure stay.
IndexResult<void> sync_capabilities(IndexerContext& context, std::shared_ptr<const Embedder> embedder,
                                    std::string_view model_id);

} // namespace vorna::content
