#include "content/search/semantic_search.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <limits>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "content/search/document_categories.h"
#include "testing/content_search_index.h"
#include "content/search/similar_files.h"
#include "test_support/child_process.h"

namespace vorna::content {
namespace {

using testing::at_cosine;
using testing::SearchIndexTest;
using Names = std::vector<std::string>;

const VectorRowFilter every_row = [](std::string_view) { return true; };

TEST(CosineSimilarity, ZeroForUnlikeOrEmptyVectors) {
    const std::vector<float> a{1, 0}, b{0.6f, 0.8f}, longer{1, 0, 0}, zero{0, 0};
    EXPECT_FLOAT_EQ(cosine_similarity(a, b), 0.6f);
    EXPECT_EQ(cosine_similarity(a, longer), 0.0f);
    EXPECT_EQ(cosine_similarity(a, zero), 0.0f);
    EXPECT_EQ(cosine_similarity({}, {}), 0.0f);
}

TEST(SemanticMatcher, KeepsEachFilesBestRowAndDropsWhatCannotBeRanked) {
    const SimilarityThresholds limits{.text = 0.5f, .picture = 0.4f, .scene = 0.5f, .sound = 0.5f, .band = 0.05f};
    SemanticMatcher matcher(every_row, at_cosine(1.0f), limits, std::nullopt, 0.0f);
    matcher.score_row("/r/a", 1, at_cosine(0.60f), 0, 0, VectorKind::Document, false);   // 0.10
    matcher.score_row("/r/a", 1, at_cosine(0.52f), 0, 0, VectorKind::Picture, false);    // 0.12 wins
    matcher.score_row("/r/b", 1, at_cosine(0.60f), 0, 0, VectorKind::Document, false);   // 0.10
    matcher.score_row("/r/b", 1, at_cosine(0.50f), 0, 9, VectorKind::Picture, false);    // 0.10 tie: earlier kept
    std::vector<float> nan_vector = at_cosine(0.9f);
    nan_vector[2] = std::numeric_limits<float>::quiet_NaN();
    matcher.score_row("/r/nan", 1, nan_vector, 0, 0, VectorKind::Document, false);
    std::vector<float> shorter = at_cosine(1.0f);
    shorter.pop_back();
    matcher.score_row("/r/short", 1, shorter, 0, 0, VectorKind::Document, false);  // similarity 0: below margin
    const auto ranked = matcher.ranked();
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].second.entry.path, "/r/a");
    EXPECT_EQ(ranked[0].second.kind, VectorKind::Picture);
    EXPECT_EQ(ranked[1].second.kind, VectorKind::Document);
}

TEST(SemanticMatcher, SoundPiecesNearTheReferenceMeanLoseScore) {
    const SimilarityThresholds limits{.sound = 0.0f};
    // The mean lies along the second axis; the rows at the query's cosine 0.66.
    for (const auto& [mean_dot, expected] : {std::pair{0.75f, 0.66f - 0.15f}, std::pair{0.5f, 0.66f}}) {
        std::vector<float> mean(testing::HashedWordEmbedder::size, 0.0f);
        const std::vector<float> row = at_cosine(0.66f);
        mean[1] = mean_dot / row[1];
        SemanticMatcher matcher(every_row, at_cosine(1.0f), limits, mean, 0.0f);
        matcher.score_row("/r/s", 1, row, 0, 3, VectorKind::SoundPiece, true);
        const auto ranked = matcher.ranked();
        ASSERT_EQ(ranked.size(), 1u);
        EXPECT_NEAR(ranked[0].first, expected, 1e-5) << mean_dot;
        EXPECT_EQ(ranked[0].second.seconds, 3.0);
    }
}

class SemanticSearchTest : public SearchIndexTest {
protected:
    void SetUp() override {
        SearchIndexTest::SetUp();
        embedder->fixed_vectors["query"] = at_cosine(1.0f);
        embedder->fixed_vectors["two words"] = at_cosine(1.0f);
    }
    std::string add_at(const std::string& relative, float cosine) {
        StoreRequest request;
        request.vector = at_cosine(cosine);
        return add(relative, "text of " + relative, request);
    }
    Names found(std::string_view text, std::size_t limit = 10, bool had_text_hits = false) {
        Names out;
        for (const auto& c : semantic_search(*searcher(), root, text, limit, had_text_hits, every_row)) {
            out.emplace_back(c.entry.name());
        }
        return out;
    }
};

TEST_F(SemanticSearchTest, BandAroundTheBestCheckedCandidate) {
    EXPECT_TRUE(found("query").empty());  // nothing stored yet
    add_at("a.txt", 0.70f);  // adjusted 0.20
    add_at("b.txt", 0.66f);  // 0.16
    add_at("c.txt", 0.64f);  // 0.14: below the band, ends the selection
    add_at("d.txt", 0.10f);
    EXPECT_EQ(found("query"), (Names{"a.txt", "b.txt"}));
    EXPECT_TRUE(found("query", 0).empty());
    // The best file changed on disk: the next one sets the band.
    temp.write_file("root/a.txt", "changed since indexing");
    EXPECT_EQ(found("query"), (Names{"b.txt", "c.txt"}));
}

TEST_F(SemanticSearchTest, OneWordAfterTextHitsNeedsAMargin) {
    add_at("low.txt", 0.51f);  // adjusted 0.01
    EXPECT_EQ(found("query"), Names{"low.txt"});
    EXPECT_TRUE(found("query", 10, true).empty());
    EXPECT_EQ(found("two words", 10, true), Names{"low.txt"});
}

TEST_F(SemanticSearchTest, NothingWithoutAReadyEmbedderOrAQueryVector) {
    add_at("a.txt", 0.9f);
    embedder->failing_texts.insert("refused query");
    EXPECT_TRUE(found("refused query").empty());
    embedder->ready = false;
    EXPECT_TRUE(found("query").empty());
    with_embedder = false;
    EXPECT_TRUE(found("query").empty());
}

TEST_F(SemanticSearchTest, CategoriesClosestFirstFromTextOrFragments) {
    const std::string contract = "계약 당사자, 의무, 해지 조건, 서명. Signed agreement, contract terms, parties and signatures.";
    const std::string meeting = "회의 참석자, 안건, 의사 결정과 할 일. Meeting minutes with decisions and action items.";
    embedder->fixed_vectors[contract] = at_cosine(0.9f);
    embedder->fixed_vectors[meeting] = at_cosine(0.9f);  // ties with contract: table order decides
    embedder->fixed_vectors["the signed deal"] = at_cosine(1.0f);
    const std::string doc = add("deal.txt", "the signed deal");
    const auto keys = classify_document(*searcher(), doc);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 3u);
    EXPECT_EQ((*keys)[0], "contract");
    EXPECT_EQ((*keys)[1], "meeting");

    // Blank text: the fragments decide; none without them.
    StoreRequest clip;
    clip.text = " \n ";
    clip.fragments = {StoredFragment{.seconds = 1, .kind = 2, .vector = at_cosine(1.0f)}};
    EXPECT_EQ(classify_document(*searcher(), add("clip.mp4", "x", clip))->front(), "contract");
    StoreRequest blank;
    blank.text = "   ";
    EXPECT_FALSE(classify_document(*searcher(), add("blank.txt", "y", blank)));
    // Changed since indexing: no answer, however long its stored text.
    temp.write_file("root/deal.txt", "rewritten");
    EXPECT_FALSE(classify_document(*searcher(), doc));
}

// A category's Korean name is the tag it gives, so it stays as stored; every
// language names every category, and an unknown key has no name.
TEST(DocumentCategories, EachKeyHasItsNameInEveryLanguageAndTheKoreanOneIsTheStoredTag) {
    using enum core::UiLanguage;
    const std::pair<const char*, const char*> stored_tags[] = {
        {"contract", "계약"}, {"estimate", "견적"},   {"receipt", "영수증"},        {"meeting", "회의"},
        {"report", "보고서"}, {"technical", "기술 문서"}, {"reservation", "예약"}, {"study", "학습"},
    };
    for (const auto& [key, tag] : stored_tags) {
        EXPECT_EQ(category_label(Korean, key), tag);
        for (core::UiLanguage language : {English, Japanese, Spanish, French, German}) {
            EXPECT_FALSE(category_label(language, key).empty()) << key << " in language " << int(language);
            EXPECT_NE(category_label(language, key), tag) << key << " in language " << int(language);
        }
    }
    const std::tuple<core::UiLanguage, const char*, const char*> names[] = {
        {English, "technical", "Technical Document"}, {Japanese, "receipt", "領収書"}, {Spanish, "meeting", "Reunión"},
        {French, "estimate", "Devis"},                {German, "study", "Lernen"},    {English, "Contract", ""},
        {Korean, "", ""},
    };
    for (const auto& [language, key, name] : names)
        EXPECT_EQ(category_label(language, key), name) << key << " in language " << int(language);
}

TEST_F(SemanticSearchTest, SimilarFilesRankByBestVectorThenNewerThenPath) {
    StoreRequest source;
    source.vector = at_cosine(1.0f);
    const std::string src = add("source.txt", "source", source);
    add_at("close.txt", 0.9f);
    add_at("tie-b.txt", 0.5f);
    add_at("tie-a.txt", 0.5f);
    add_at("far.txt", -0.2f);
    auto similar = similar_files(*searcher(), root, src, 3);
    ASSERT_TRUE(similar);
    Names out;
    for (const SimilarFile& f : *similar) out.emplace_back(f.entry.name());
    EXPECT_EQ(out, (Names{"close.txt", "tie-a.txt", "tie-b.txt"}));
    EXPECT_NEAR(similar->front().score, 0.9f, 1e-5);

    // An excluded best match gives way to the next one.
    service_excluded = {root + "/sub"};
    std::filesystem::create_directories(temp / "root/sub");
    StoreRequest hidden;
    hidden.vector = at_cosine(0.99f);
    add("sub/hidden.txt", "hidden", hidden);
    similar = similar_files(*searcher(), root, src, 3);
    ASSERT_TRUE(similar);
    EXPECT_EQ(similar->front().entry.name(), "close.txt");
    EXPECT_EQ(similar->size(), 3u);

    // A file never indexed has no similar files.
    EXPECT_FALSE(similar_files(*searcher(), root, temp.write_file("root/new.txt", "n").string(), 3));
}

TEST_F(SemanticSearchTest, SimilarFilesOfAMediaSourceUseAtMostFourVectors) {
    StoreRequest sound;
    sound.fragments = {StoredFragment{.seconds = 1, .kind = 3, .vector = at_cosine(0.0f)}};
    const std::string src = add("song.mp3", "", sound);
    add_at("orthogonal.txt", 0.0f);
    add_at("aligned.txt", 1.0f);
    auto similar = similar_files(*searcher(), root, src, 5);
    ASSERT_TRUE(similar);
    ASSERT_FALSE(similar->empty());
    // Only the sound piece is there to compare with: its own axis wins.
    EXPECT_EQ(similar->front().entry.name(), "orthogonal.txt");

    std::vector<StoredFragment> five;
    for (int i = 0; i < 5; ++i) five.push_back({.seconds = double(i), .kind = 1, .vector = at_cosine(i == 4 ? 1.0f : 0.0f)});
    const auto vectors = find_source_vectors(std::vector<FragmentRow>{}, src, false);
    EXPECT_TRUE(vectors.empty());
    std::vector<FragmentRow> rows;
    for (const StoredFragment& f : five) rows.push_back({.path = src, .kind = VectorKind::Picture, .vector = f.vector});
    rows.insert(rows.begin(), FragmentRow{.path = src, .kind = VectorKind::SoundPiece, .vector = at_cosine(0.3f)});
    EXPECT_EQ(find_source_vectors(rows, src, false).size(), 4u);
    EXPECT_EQ(find_source_vectors(rows, src, false).back(), at_cosine(0.0f));
    EXPECT_EQ(find_source_vectors(rows, src, true).front(), at_cosine(0.3f));
}

// A content search still ranking when the program exits (its thread is
// detached) must find the reference mean it made whole: the exit handler
// below runs after the mean's destructor would have, lets the thread ask for
// it again and waits for it. Run in a fresh process of this binary, so that
// the handler is registered before the mean first exists.
TEST(ReferenceMeanAtExit, ASearchThreadOutlivingMainFindsTheMeanWhole) {
    if (std::getenv("VORNA_TEST_REFERENCE_MEAN_EXIT") != nullptr) {
        static auto* go_on = new std::promise<void>;
        static auto* thread = new std::thread;
        std::atexit([] {
            go_on->set_value();
            thread->join();
        });
        static auto* embedder = new testing::HashedWordEmbedder;
        const auto first = reference_mean(*embedder);
        EXPECT_TRUE(first);
        *thread = std::thread([released = go_on->get_future(), first] {
            released.wait();
            // Printed, since a failed expectation this late reaches no report.
            if (reference_mean(*embedder) != first) std::printf("the mean changed\n");
        });
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const auto child = testing::run_child(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=ReferenceMeanAtExit.*"},
        {.extra_environment = {"VORNA_TEST_REFERENCE_MEAN_EXIT=1"}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_EQ(child.out.find("the mean changed"), std::string::npos) << child.out;
}

}  // namespace
}  // namespace vorna::content
