// What the optional components lack, over real (sparse) model files and a
// real FFmpeg install folder in a temporary data folder.
#include "platform/model_install/component_availability.h"

#include <array>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/update/ffmpeg_manifest.h"
#include "platform/app_env/data_folder.h"
#include "platform/media/component_sources.h"
#include "platform/media/ffmpeg_run_copies.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using A = core::SemanticAvailability;

class ComponentAvailability : public ::testing::Test {
protected:
    vorna::testing::TempFolder temp;
    fs::path data = temp.path() / "data";
    fs::path models = data / "explorer" / "content-search";
    fs::path no_tools = temp.make_folder("no-system-tools");
    vorna::testing::ScopedEnv env;
    // Small sizes of its own (the files are sparse either way) and digests
    // as a release publishes them.
    const core::ModelTable table = [] {
        core::ModelTable sized = core::compiled_model_table();
        for (std::size_t row = 0; row < sized.rows.size(); ++row) {
            sized.rows[row].size = (row + 1) * 1000;
            sized.rows[row].sha256 = std::string(64, static_cast<char>('a' + row));
        }
        return sized;
    }();
    const std::vector<core::ModelDownload> rows = core::model_downloads(table);

    void SetUp() override {
        env.set("VORNA_DATA_DIR", data.string())
            .set("VORNA_FFMPEG", std::nullopt)
            .set("VORNA_DEV_SYSTEM_TOOLS", no_tools.string());
        fs::create_directories(models);
    }
    // A sparse file: the quick check reads the size, never the bytes.
    void place(const fs::path& path, std::uint64_t size) {
        fs::create_directories(path.parent_path());
        std::ofstream(path).close();
        fs::resize_file(path, size);
    }
    void place_row(std::size_t row, std::int64_t off_by = 0) {
        place(models / table.rows[row].name, table.rows[row].size + static_cast<std::uint64_t>(off_by));
    }
    std::uint64_t size_of(std::initializer_list<std::size_t> rows) {
        std::uint64_t sum = 0;
        for (std::size_t row : rows) sum += table.rows[row].size;
        return sum;
    }
};

TEST_F(ComponentAvailability, TheModelsStateNamesWhatIsMissingAndHowMuchIsLeftToFetch) {
    EXPECT_EQ(semantic_models_state(rows), (SemanticModelsState{A::download_required, size_of({0, 1, 2, 3}), true}));
    place_row(0);
    EXPECT_EQ(semantic_models_state(rows), (SemanticModelsState{A::without_image_audio, size_of({1, 2, 3}), true}));
    place_row(1);
    place_row(3);
    EXPECT_EQ(semantic_models_state(rows), (SemanticModelsState{A::without_transcription, size_of({2}), true}));
    place_row(2, -1); // a download cut short counts as missing
    EXPECT_EQ(semantic_models_state(rows), (SemanticModelsState{A::without_transcription, size_of({2}), true}));
    place_row(2);
    EXPECT_EQ(semantic_models_state(rows), (SemanticModelsState{A::installed, 0, true}));
    fs::remove(models / table.rows[0].name);
    EXPECT_EQ(semantic_models_state(rows), (SemanticModelsState{A::download_required, size_of({0}), true}))
        << "only the text model's size when the rest is in place";

    env.set("VORNA_DATA_DIR", std::nullopt).set("HOME", std::nullopt).set("XDG_DATA_HOME", std::nullopt);
    ASSERT_FALSE(data_folder());
    EXPECT_EQ(semantic_models_state(rows), (SemanticModelsState{A::no_data_folder, 0}));
    EXPECT_FALSE(ffmpeg_download_needed());
}

// A build without release settings knows the sizes but no digest: what is
// missing cannot be fetched, so nothing is offered; a file without a source
// is the same.
TEST_F(ComponentAvailability, MissingModelsWithoutADigestOrASourceAreNotDownloadable) {
    const core::ModelTable& compiled = core::compiled_model_table();
    EXPECT_EQ((std::array<std::uint64_t, 4>{compiled.rows[0].size, compiled.rows[1].size, compiled.rows[2].size,
                                            compiled.rows[3].size}),
              (std::array<std::uint64_t, 4>{309'855'456, 554'821'056, 574'041'195, 885'098}));
    const SemanticModelsState unpublished = semantic_models_state(core::model_downloads(compiled));
    EXPECT_EQ(unpublished, (SemanticModelsState{A::download_required, 309'855'456ull + 554'821'056 + 574'041'195 + 885'098,
                                                false}));

    std::vector<core::ModelDownload> sourceless = rows;
    sourceless[2].sources.clear();
    EXPECT_FALSE(semantic_models_state(sourceless).downloadable);
    place_row(2);
    EXPECT_TRUE(semantic_models_state(sourceless).downloadable) << "the file without a source is in place";
}

// The placeholder pins of a build without release settings (size 0, a
// digest of zeros) would fail every download as an invalid file: such a
// build, like one without an address, cannot fetch FFmpeg.
TEST_F(ComponentAvailability, FfmpegIsDownloadableOnlyWithAnAddressAndAPublishedArchive) {
    const std::string digest(64, 'c');
    const std::string zeros(64, '0');
    struct Case {
        std::string_view sha256;
        std::uint64_t size;
        bool published;
    };
    for (const Case& c : {Case{digest, 1000, true}, Case{zeros, 1000, false}, Case{digest, 0, false},
                          Case{std::string_view(digest).substr(1), 1000, false}, Case{"", 1000, false}}) {
        const core::FfmpegManifest manifest{.archive_sha256 = c.sha256, .archive_size = c.size};
        EXPECT_EQ(ffmpeg_manifest_published(&manifest), c.published) << c.sha256 << " " << c.size;
    }
    EXPECT_FALSE(ffmpeg_manifest_published(nullptr));

    // The test build is configured as a build without release settings.
    const std::string_view key = core::ffmpeg_platform_key();
    EXPECT_FALSE(ffmpeg_manifest_published(core::ffmpeg_manifest(key)));
    EXPECT_FALSE(pinned_ffmpeg_downloadable(key));
    EXPECT_FALSE(ffmpeg_download_configured());
}

TEST_F(ComponentAvailability, FfmpegIsNeededUnlessTheToolsAreFoundOrThePinnedBuildIsInPlace) {
    const core::FfmpegManifest* manifest = active_ffmpeg_manifest(core::ffmpeg_platform_key());
    if (manifest == nullptr) {
        EXPECT_FALSE(ffmpeg_download_needed()) << "nothing to download without a manifest";
        return;
    }
    EXPECT_EQ(ffmpeg_download_needed(), manifest->archive_size);

    // The pinned build's files with their sizes in its install folder.
    const fs::path install = tool_install_dir(data / "explorer", ffmpeg_tool_name, ffmpeg_build_version);
    for (const core::FfmpegManifestFile& file : manifest->files) place(install / std::string(file.name), file.size);
    EXPECT_FALSE(ffmpeg_download_needed());
    fs::remove_all(install);
    EXPECT_EQ(ffmpeg_download_needed(), manifest->archive_size);

    // Tools the override names.
    const fs::path own = temp.make_folder("own-tools");
    for (const char* name : {"ffmpeg", "ffprobe"}) {
        place(own / name, 8);
        fs::permissions(own / name, fs::perms::owner_all);
    }
    env.set("VORNA_FFMPEG", own.string());
    EXPECT_FALSE(ffmpeg_download_needed());
}

} // namespace
} // namespace vorna::platform
