#include "core/update/dev_components.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

const std::string digest(64, 'a');

std::string override_text(std::string base = "https://127.0.0.1:4443/", std::string archive = "build.tar.xz",
                          std::string name = "ffmpeg", std::string file_digest = digest, std::string size = "7",
                          std::string path = "top/bin/ffmpeg") {
    return "{\"models\": [], \"ffmpeg\": {\"base\": \"" + base + "\", \"archive\": \"" + archive + "\", \"sha256\": \"" +
           digest + "\", \"size\": 100, \"files\": [{\"path\": \"" + path + "\", \"name\": \"" + name +
           "\", \"sha256\": \"" + file_digest + "\", \"size\": " + size + ", \"executable\": true}]}}";
}

TEST(DevComponents, AGoodFileReplacesTheManifestForThePlatformKey) {
    const auto read = parse_dev_components(override_text(), "linux-x64");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->ffmpeg);
    const FfmpegManifest& manifest = read->ffmpeg->manifest;
    EXPECT_EQ(read->ffmpeg->base, "https://127.0.0.1:4443/");
    EXPECT_EQ(manifest.platform, "linux-x64");
    EXPECT_EQ(manifest.archive_name, "build.tar.xz");
    EXPECT_EQ(manifest.archive_size, 100u);
    ASSERT_EQ(manifest.files.size(), 1u);
    EXPECT_EQ(manifest.files[0].archive_path, "top/bin/ffmpeg");
    EXPECT_EQ(manifest.files[0].name, "ffmpeg");
    EXPECT_EQ(manifest.files[0].size, 7u);
    EXPECT_TRUE(manifest.files[0].executable);

    const auto without = parse_dev_components("{\"models\": []}", "linux-x64");
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->ffmpeg);
}

TEST(DevComponents, FilesOutsideTheRulesAreRefused) {
    const std::string cases[] = {
        "not json",
        "[]",
        override_text("http://127.0.0.1/"),
        override_text("https://127.0.0.1"),
        override_text("https://127.0.0.1/", "../build.tar.xz"),
        override_text("https://127.0.0.1/", "build.tar.xz", "bin/ffmpeg"),
        override_text("https://127.0.0.1/", "build.tar.xz", ".."),
        override_text("https://127.0.0.1/", "build.tar.xz", "ffmpeg", std::string(64, 'A')),
        override_text("https://127.0.0.1/", "build.tar.xz", "ffmpeg", std::string(63, 'a')),
        override_text("https://127.0.0.1/", "build.tar.xz", "ffmpeg", digest, "-1"),
        override_text("https://127.0.0.1/", "build.tar.xz", "ffmpeg", digest, "1.5"),
        override_text("https://127.0.0.1/", "build.tar.xz", "ffmpeg", digest, "7", "/top/bin/ffmpeg"),
        override_text("https://127.0.0.1/", "build.tar.xz", "ffmpeg", digest, "7", "top/../ffmpeg"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_dev_components(text, "linux-x64"));
    }
}

std::string models_text(std::string name, std::string sha = digest, std::string size = "12") {
    return R"({"models": [{"name": ")" + name + R"(", "sha256": ")" + sha + R"(", "size": )" + size + "}]}";
}

TEST(DevComponents, ModelRowsReplaceTheRowsOfTheirNamesAndNothingElse) {
    const auto read = parse_dev_components(models_text(std::string(media_projector_name)), "linux-x64");
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->ffmpeg);
    const ModelTable table = with_dev_models(compiled_model_table(), read->models);
    EXPECT_EQ(table.rows[0], compiled_model_table().rows[0]);
    EXPECT_EQ(table.media_projector(), (ModelFile{std::string(media_projector_name), digest, 12}));
    EXPECT_EQ(table.rows[3], compiled_model_table().rows[3]);

    for (const std::string& text : {models_text("other.gguf"), models_text("../" + std::string(text_model_name)),
                                    models_text(std::string(text_model_name), std::string(64, 'A')),
                                    models_text(std::string(text_model_name), digest, "-3"),
                                    std::string(R"({"models": {}})")}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_dev_components(text, "linux-x64"));
    }
}

TEST(DevComponents, AModelsBaseIsAnHttpsAddressEndingInASlash) {
    const auto read = parse_dev_components(R"({"models_base": "https://127.0.0.1:4443/m/"})", "linux-x64");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->models_base, "https://127.0.0.1:4443/m/");
    EXPECT_EQ(parse_dev_components("{}", "linux-x64")->models_base, "");
    for (const char* text : {R"({"models_base": "http://127.0.0.1/m/"})", R"({"models_base": "https://h/m"})",
                             R"({"models_base": 3})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_dev_components(text, "linux-x64"));
    }
}

} // namespace
} // namespace vorna::core
