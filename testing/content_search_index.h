// A content index in a temporary folder whose rows are stored through the
// indexer's own write path for real files under a root folder, a
// deterministic embedder, and a content searcher over both: the fixture of
// the search tests.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/index/content_index.h"
#include "content/search/content_searcher.h"
#include "core/fs/item_kind.h"
#include "core/fs/local_file_system.h"
#include "core/query/search_query.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::testing {

// Vectors from hashed words, so that texts sharing words lie close; or a
// fixed vector per query text where a test sets one.
class HashedWordEmbedder final : public content::Embedder {
public:
    static constexpr std::size_t size = 32;

    bool supports_media() const override { return false; }
    std::expected<std::vector<float>, std::string> embed_media(content::MediaInputKind, std::string_view) const override {
        return std::unexpected("no media");
    }
    std::expected<std::vector<float>, std::string> embed_document(std::string_view text) const override {
        if (auto fixed = fixed_vectors.find(std::string(text)); fixed != fixed_vectors.end()) return fixed->second;
        if (failing_texts.contains(std::string(text))) return std::unexpected("refused");
        std::vector<float> vector(size, 0.0f);
        std::string word;
        const auto flush = [&] {
            if (!word.empty()) vector[std::hash<std::string>{}(word) % size] += 1.0f;
            word.clear();
        };
        for (char c : text) {
            if (c == ' ' || c == '\n' || c == '.' || c == ',') flush();
            else word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        flush();
        return vector;
    }
    std::string model_id() const override { return "hashed-words"; }
    std::size_t dimensions() const override { return size; }
    bool is_ready() const override { return ready; }
    content::SimilarityThresholds thresholds() const override { return limits; }

    std::map<std::string, std::vector<float>> fixed_vectors;
    std::set<std::string> failing_texts;
    content::SimilarityThresholds limits{.text = 0.5f, .picture = 0.5f, .scene = 0.5f, .sound = 0.5f, .band = 0.05f};
    bool ready = true;
};

// A unit vector at `angle` from the first axis, in the plane of the first two.
inline std::vector<float> at_cosine(float cosine) {
    std::vector<float> vector(HashedWordEmbedder::size, 0.0f);
    vector[0] = cosine;
    vector[1] = std::sqrt(1.0f - cosine * cosine);
    return vector;
}

class SearchIndexTest : public TempFolderTest {
protected:
    void SetUp() override {
        auto opened = content::open_content_index((temp / "data").string());
        ASSERT_TRUE(opened) << opened.error().display_text();
        index = *opened;
        root = (temp / "root").string();
        std::filesystem::create_directories(root);
        embedder = std::make_shared<HashedWordEmbedder>();
    }

    static content::FileStamp stamp_on_disk(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0);
        return {status.st_size, core::epoch_seconds(status.st_mtim.tv_sec, status.st_mtim.tv_nsec).value_or(0.0)};
    }

    // Writes the file and stores it as the indexer would: its text, and
    // whatever vectors the request carries.
    std::string add(const std::string& relative, const std::string& text, content::StoreRequest request = {}) {
        const std::string path = temp.write_file("root/" + relative, text).string();
        if (!request.text) request.text = text;
        store(path, request);
        return path;
    }

    void store(const std::string& path, const content::StoreRequest& request) {
        const std::atomic<bool> stopped{false};
        auto stored = index->with_write_txn_store(stopped, path, std::nullopt, 2, stamp_on_disk(path), request);
        ASSERT_TRUE(stored) << stored.error().display_text();
        ASSERT_TRUE(*stored) << path;
    }

    std::shared_ptr<content::ContentSearcher> searcher(std::vector<std::string> excluded = {}) {
        return std::make_shared<content::ContentSearcher>(content::ContentSearcherParts{
            .index = index,
            .fs = std::make_shared<core::DiskFileSystem>(os),
            .embedder = with_embedder ? embedder : nullptr,
            .service_exclusions = [this] { return service_excluded; },
            .excluded = std::move(excluded)});
    }

    core::SearchBatch search(const std::string& text, std::uint64_t limit = 100, std::string folder = {}) {
        const core::SearchQuery query = core::SearchQuery::parse(text, 0, 1.9e9);
        const std::atomic<bool> cancel{false};
        return searcher()->search(folder.empty() ? root : folder, query, no_tags, limit, cancel);
    }

    static std::vector<std::string> names(const core::SearchBatch& batch) {
        std::vector<std::string> out;
        for (const core::ContentHit& hit : batch.hits) out.emplace_back(hit.entry.name());
        return out;
    }

    const core::TagLookup no_tags = [](std::string_view) { return std::vector<std::string>{}; };
    RealCoreOs os;
    content::SharedContentIndex index;
    std::shared_ptr<HashedWordEmbedder> embedder;
    bool with_embedder = true;
    std::vector<std::string> service_excluded;
    std::string root;
};

}  // namespace vorna::testing
