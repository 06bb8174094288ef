// Capability records on a real index: which engine changes reset vectors and
// which files they queue again.
#include <gtest/gtest.h>

#include "content/indexer/capability_sync.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

class Engine final : public Embedder {
public:
    explicit Engine(bool media) : media_(media) {}
    bool supports_media() const override { return media_; }
    std::expected<std::vector<float>, std::string> embed_media(MediaInputKind, std::string_view) const override {
        return std::vector<float>{1};
    }
    std::expected<std::vector<float>, std::string> embed_document(std::string_view) const override {
        return std::vector<float>{1};
    }

private:
    bool media_;
};

class Converter final : public PictureConverter {
public:
    explicit Converter(std::vector<std::string> formats) : formats_(std::move(formats)) {}
    std::optional<std::string> convert(std::string_view bytes) const override { return std::string(bytes); }
    std::vector<std::string> extra_formats() const override { return formats_; }

private:
    std::vector<std::string> formats_;
};

class NoTools final : public MediaTools {
public:
    std::optional<MediaDurations> probe(std::string_view) const override { return std::nullopt; }
    std::optional<std::vector<std::int16_t>> decode_audio(std::string_view, double, double) const override {
        return std::nullopt;
    }
    std::optional<std::string> frame_rgb(std::string_view, double) const override { return std::nullopt; }
    std::optional<std::string> frame_png(std::string_view, double) const override { return std::nullopt; }
};

class Silent final : public Transcriber {
public:
    std::optional<std::string> transcribe(std::span<const std::int16_t>, const std::atomic<bool>&) const override {
        return std::nullopt;
    }
};

class CapabilitySync : public testing::TempFolderTest {
protected:
    void SetUp() override {
        auto opened = open_content_index((temp / "data").string());
        ASSERT_TRUE(opened);
        context.index = *opened;
        for (const char* path : {"/r/a.png", "/r/b.heif", "/r/c.mp3", "/r/d.pdf", "/r/e.txt", "/r/f.xcf"})
            ASSERT_TRUE(context.index->with_write_txn_store(stopped, path, std::nullopt, 2, {1, 1}, {.text = "t"}));
    }
    // The queued paths, after which the queues are emptied.
    std::vector<std::string> take_pending() {
        return context.index->with_connection([](Connection& db) {
            std::vector<std::string> paths;
            EXPECT_TRUE(for_each_row(db, "SELECT f.path FROM pending p JOIN file f ON f.id = p.id ORDER BY f.path", {},
                                     [&](const Statement& row) -> IndexResult<void> {
                                         auto path = row.column_text(0);
                                         if (!path) return std::unexpected(path.error());
                                         paths.push_back(*path);
                                         return {};
                                     }));
            EXPECT_TRUE(execute(db, "DELETE FROM pending"));
            return paths;
        });
    }
    std::optional<std::string> meta(std::string_view key) { return *context.index->meta_value(key); }

    IndexerContext context;
    std::atomic<bool> stopped{false};
};

TEST_F(CapabilitySync, EmbedderChangesResetEveryVectorOnce) {
    ASSERT_TRUE(sync_capabilities(context, nullptr, "ignored"));
    EXPECT_EQ(meta("embedder"), "none");
    EXPECT_TRUE(take_pending().empty());  // a first start without an embedder resets nothing

    auto engine = std::make_shared<Engine>(false);
    ASSERT_TRUE(sync_capabilities(context, engine, "model-a"));
    EXPECT_EQ(meta("embedder"), "model-a");
    EXPECT_EQ(take_pending().size(), 6u);
    EXPECT_EQ(context.embedder, engine);

    ASSERT_TRUE(sync_capabilities(context, engine, "model-a"));
    EXPECT_TRUE(take_pending().empty());
    ASSERT_TRUE(sync_capabilities(context, engine, "model-b"));
    EXPECT_EQ(take_pending().size(), 6u);
}

TEST_F(CapabilitySync, PicturesAreQueuedOnceAndExtraFormatsWhenTheyChange) {
    context.picture_converter = std::make_shared<Converter>(std::vector<std::string>{});
    auto engine = std::make_shared<Engine>(true);
    ASSERT_TRUE(sync_capabilities(context, engine, "m"));
    take_pending();  // the embedder's reset
    ASSERT_TRUE(sync_capabilities(context, engine, "m"));
    EXPECT_TRUE(take_pending().empty());
    EXPECT_EQ(meta("pictures"), "1");
    EXPECT_EQ(meta("picture_formats"), std::nullopt);

    context.picture_converter = std::make_shared<Converter>(std::vector<std::string>{"xcf"});
    ASSERT_TRUE(sync_capabilities(context, engine, "m"));
    EXPECT_EQ(take_pending(), std::vector<std::string>{"/r/f.xcf"});
    EXPECT_EQ(meta("picture_formats"), "xcf");
}

TEST_F(CapabilitySync, FirstPictureQueueTakesTheBuiltInExtensions) {
    ASSERT_TRUE(context.index->set_meta("embedder", "m"));
    context.picture_converter = std::make_shared<Converter>(std::vector<std::string>{"xcf"});
    ASSERT_TRUE(sync_capabilities(context, std::make_shared<Engine>(true), "m"));
    EXPECT_EQ(take_pending(), (std::vector<std::string>{"/r/a.png", "/r/b.heif"}));
    EXPECT_EQ(meta("picture_formats"), "xcf");  // recorded, not queued this time
}

TEST_F(CapabilitySync, SoundsFollowTheTranscriberAndPdfsTheReader) {
    context.media_tools = std::make_shared<NoTools>();
    ASSERT_TRUE(sync_capabilities(context, nullptr, ""));
    EXPECT_EQ(meta("sounds"), "2|-");
    EXPECT_EQ(take_pending(), std::vector<std::string>{"/r/c.mp3"});

    context.transcriber = std::make_shared<Silent>();
    context.facts.transcriber_model = "speech-1";
    ASSERT_TRUE(sync_capabilities(context, nullptr, ""));
    EXPECT_EQ(meta("sounds"), "2|speech-1");
    EXPECT_EQ(take_pending(), std::vector<std::string>{"/r/c.mp3"});

    context.facts.pdf_reader = "reader 2";
    ASSERT_TRUE(sync_capabilities(context, nullptr, ""));
    EXPECT_EQ(meta("pdf_reader"), "reader 2");
    EXPECT_EQ(context.index->repage_under("/r")->size(), 1u);
    EXPECT_EQ(context.index->repage_under("/r")->at("/r/d.pdf"), 0);
}

} // namespace
} // namespace vorna::content
