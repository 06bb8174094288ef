// The search field's content search as one job, for timing as a fresh process
// beside other programs: `vorna-content-query` runs only this job, so that its
// start-up maps only the libraries the query calls, and `vorna-jobs
// content-query` runs the same job.
#pragma once

#include <span>
#include <string_view>

namespace vorna::bench {

// ARGS: [--rows] DATA DIR TEXT. The content search of TEXT below DIR over the
// index in the folder DATA, at most 100 hits; prints the count of hits, and
// with --rows each hit (path, match count, phrase, page, snippet) a line.
// Returns the process's exit status (2 for a usage or index error).
int content_query_job(std::span<const std::string_view> args);

} // namespace vorna::bench
