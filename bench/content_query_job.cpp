#include "bench/content_query_job.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/index/content_index.h"
#include "content/search/content_searcher.h"
#include "core/fs/local_file_system.h"
#include "core/query/search_query.h"
#include "platform/core_os/linux_core_os.h"

namespace vorna::bench {

namespace {

int usage_error(std::string_view message) {
    std::fprintf(stderr, "content-query: %.*s\n", static_cast<int>(message.size()), message.data());
    return 2;
}

} // namespace

int content_query_job(std::span<const std::string_view> args) {
    const bool rows = !args.empty() && args[0] == "--rows";
    if (rows) args = args.subspan(1);
    if (args.size() != 3) return usage_error("the arguments are [--rows] DATA DIR TEXT");
    const platform::LinuxCoreOs os;
    auto index = content::open_content_index(std::string(args[0]));
    if (!index) return usage_error(index.error().display_text());
    const content::ContentSearcher searcher(
        content::ContentSearcherParts{.index = *index, .fs = std::make_shared<core::DiskFileSystem>(os)});
    const auto query = core::SearchQuery::parse(args[2], 0, 1.9e9);
    const core::TagLookup tags = [](std::string_view) { return std::vector<std::string>{}; };
    const std::atomic<bool> cancel{false};
    const core::SearchBatch batch = searcher.search(args[1], query, tags, 100, cancel);
    std::printf("%zu\n", batch.hits.size());
    if (rows) {
        for (const core::ContentHit& hit : batch.hits) {
            std::printf("%s\t%llu\t%d\t%lld\t%s\n", hit.entry.path.c_str(),
                        static_cast<unsigned long long>(hit.match_count), hit.near ? 1 : 0,
                        hit.page ? static_cast<long long>(*hit.page) : -1LL, hit.detail.c_str());
        }
    }
    return 0;
}

} // namespace vorna::bench
