// A folder with a video, a tone and a picture indexed through the tools the
// program finds with VORNA_FFMPEG set: every media file gets its fragments.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/engines/media_engines.h"
#include "platform/engines/picture_converter.h"
#include "testing/indexer_tree.h"
#include "testing/test_pictures.h"
#include "test_support/child_process.h"
#include "test_support/scoped_env.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

// Pictures and sound are "embedded" as their size.
struct SizeEmbedder : content::Embedder {
    bool supports_media() const override { return true; }
    std::expected<std::vector<float>, std::string> embed_media(content::MediaInputKind,
                                                               std::string_view bytes) const override {
        if (bytes.empty() || bytes.size() > content::media_embed_input_limit) return std::unexpected("input size");
        return std::vector<float>{static_cast<float>(bytes.size()), 1.0f};
    }
    std::expected<std::vector<float>, std::string> embed_document(std::string_view text) const override {
        return std::vector<float>{static_cast<float>(text.size()), 1.0f};
    }
};

class MediaIndexing : public testing::IndexerTreeTest {
protected:
    void make(std::vector<std::string> generator_args, const std::string& name) {
        std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), generator_args.begin(), generator_args.end());
        argv.push_back(root + "/" + name);
        const auto result = testing::run_child(argv, {.time_limit = std::chrono::seconds(60)});
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }
    testing::ScopedEnv env;
};

TEST_F(MediaIndexing, AVideoAToneAndAPictureGetTheirFragments) {
    env.set("VORNA_FFMPEG", "/usr/bin");
    const auto tools = find_ffmpeg_tools(temp / "data/explorer", temp / "no-system-tools");
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->ffprobe, fs::path("/usr/bin/ffprobe"));
    context.media_tools = std::make_shared<FfmpegMediaTools>(*tools);
    context.embedder = std::make_shared<SizeEmbedder>();
    context.picture_converter = std::make_shared<ImagePictureConverter>();

    make({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p"},
         "clip.mp4");
    make({"-f", "lavfi", "-i", "sine=frequency=440:duration=6"}, "tone.wav");
    write("photo.png", core::testing::png_file(1200, 800, [](auto x, auto y) {
              return core::testing::Rgba{std::uint8_t(x), std::uint8_t(y), 90, 255};
          }));
    ASSERT_TRUE(scan());

    const auto fragments = index->fragments_under(root);
    ASSERT_TRUE(fragments);
    std::map<std::string, std::set<content::VectorKind>> kinds;
    for (const auto& fragment : *fragments) kinds[fs::path(fragment.path).filename().string()].insert(fragment.kind);
    EXPECT_TRUE(kinds["clip.mp4"].contains(content::VectorKind::VideoScene));
    EXPECT_TRUE(kinds["tone.wav"].contains(content::VectorKind::SoundPiece));
    EXPECT_TRUE(kinds["photo.png"].contains(content::VectorKind::Picture));
}

} // namespace
} // namespace vorna::platform
