#include "core/update/model_table.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(ModelTable, OnlyTheCompiledSpeechRowsKeepTheirOneSource) {
    const ModelTable& compiled = compiled_model_table();
    EXPECT_EQ(compiled.rows[0].name, "embeddinggemma-2-Q8_0.gguf");
    EXPECT_EQ(compiled.rows[3].name, "ggml-silero-v6.2.0.bin");
    EXPECT_EQ(optional_model_files(compiled),
              (std::vector<ModelFile>{compiled.rows[1], compiled.rows[2], compiled.rows[3]}));

    const std::vector<ModelDownload> downloads = model_downloads(compiled);
    ASSERT_EQ(downloads.size(), 4u);
    EXPECT_EQ(downloads[0].sources.size(), 2u);
    EXPECT_EQ(downloads[1].sources, downloads[0].sources);
    ASSERT_EQ(downloads[2].sources.size(), 1u);
    ASSERT_EQ(downloads[3].sources.size(), 1u);
    EXPECT_NE(downloads[2].sources, downloads[3].sources);
    for (const ModelDownload& download : downloads) {
        for (const std::string& source : download.sources) EXPECT_TRUE(source.ends_with('/')) << source;
    }

    // A speech row of another size is not the pinned file: the default sources.
    ModelTable changed = compiled;
    changed.rows[2].size += 1;
    EXPECT_FALSE(pinned_model_source(changed.rows[2]));
    EXPECT_EQ(model_downloads(changed)[2].sources, downloads[0].sources);
}

} // namespace
} // namespace vorna::core
