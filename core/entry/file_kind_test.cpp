#include "core/entry/file_kind.h"

#include <gtest/gtest.h>

#include "core/entry/query_terms.h"

namespace vorna::core {
namespace {

TEST(FileKind, KindMatches) {
    struct Case {
        std::string name;
        bool is_dir;
        std::string kinds;
        bool expected;
    };
    const std::vector<Case> table = {
        {"Foo.app", true, "folder", false},
        {"Foo.app", true, "app", true},
        {"Docs", true, "folder|image", true},
        {"Docs", true, "document", false},
        {"a.JPG", false, "image", true},
        {"a.tar.gz", false, "archive", true},
        {"a.gz.part", false, "archive", false},
        {"notes.MD", false, "document", true},
        {"x.hwpx", false, "document", true},
        {"x.pdf", false, "pdf", true},
        {"x.pdf", false, "document", true},
        {"x.mp3", false, "video|audio", true},
        {".bashrc", false, "document", false},
        {"Makefile", false, "app", false},
        {"Tool.AppImage", false, "app", true},
        {"x.jpg", false, "jpg", true},
        {"x.jpg", false, "folder", false},
        {"x.ΣΑ", false, "σα", true},
    };
    for (const Case& c : table) {
        EXPECT_EQ(kind_matches(c.name, c.is_dir, c.kinds), c.expected) << c.name << " " << c.kinds;
    }
}

TEST(FileKind, MediaAndPreviewKinds) {
    EXPECT_EQ(media_category("MP4"), "video");
    EXPECT_EQ(media_category("HEIC"), "image");
    EXPECT_EQ(media_category("opus"), "audio");
    EXPECT_EQ(media_category("key"), "document");
    EXPECT_EQ(media_category("exe"), std::nullopt);
    EXPECT_EQ(media_category(""), std::nullopt);

    EXPECT_EQ(media_kind_of("/m/Song.FLAC"), MediaKind::Audio);
    EXPECT_EQ(media_kind_of("/m/clip.webm"), MediaKind::Video);
    EXPECT_EQ(media_kind_of("C:\\m\\clip.MOV"), MediaKind::Video);
    EXPECT_EQ(media_kind_of("/m/a.pdf"), MediaKind::None);
    EXPECT_EQ(media_kind_of("/m/dir/"), MediaKind::None);

    EXPECT_EQ(preview_kind_for_name("IMG.JPEG"), PreviewKind::Picture);
    EXPECT_EQ(preview_kind_for_name("a.tif"), PreviewKind::None);
    EXPECT_EQ(preview_kind_for_name("b.heif"), PreviewKind::HeifPicture);
    EXPECT_EQ(preview_kind_for_name("c.wmv"), PreviewKind::Video);
    EXPECT_EQ(preview_kind_for_name("d.PDF"), PreviewKind::Pdf);
    EXPECT_EQ(preview_kind_for_name(".png"), PreviewKind::None);
}

TEST(FileKind, StemLength) {
    EXPECT_EQ(name_stem_len("report.final.docx", false), 12u);
    EXPECT_EQ(name_stem_len(".profile", false), 8u);
    EXPECT_EQ(name_stem_len("file.", false), 4u);
    EXPECT_EQ(name_stem_len("Photos.old", true), 10u);
}

TEST(FileKind, ThumbnailCacheKey) {
    const std::string key = thumbnail_cache_key("/p/a.jpg", 1000, 1700000000000, 256);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(key, thumbnail_cache_key("/p/a.jpg", 1000, 1700000000000, 256));
    EXPECT_NE(key, thumbnail_cache_key("/p/b.jpg", 1000, 1700000000000, 256));
    EXPECT_NE(key, thumbnail_cache_key("/p/a.jpg", 1001, 1700000000000, 256));
    EXPECT_NE(key, thumbnail_cache_key("/p/a.jpg", 1000, 1700000000001, 256));
    EXPECT_NE(key, thumbnail_cache_key("/p/a.jpg", 1000, 1700000000000, 512));
    // The fields are separated, so moving digits between them changes the key.
    EXPECT_NE(thumbnail_cache_key("/p", 12, 3, 4), thumbnail_cache_key("/p", 1, 23, 4));
    // FNV-1a of the empty path and zeros, "\0" "0" "\0" "0" "\0" "0", from both bases.
    EXPECT_EQ(thumbnail_cache_key("", 0, 0, 0).substr(0, 16), [] {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (unsigned char b : std::string("\0" "0" "\0" "0" "\0" "0", 6)) {
            h ^= b;
            h *= 0x100000001b3ull;
        }
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
        return std::string(out);
    }());
}

TEST(FileKind, KindWordsAndSelections) {
    EXPECT_EQ(kind_word_index("app"), 0);
    EXPECT_EQ(kind_word_index("archive"), 7);
    EXPECT_EQ(kind_word_index("Image"), std::nullopt);
    EXPECT_EQ(kind_word_index("jpg"), std::nullopt);
    EXPECT_EQ(kind_filter_names(0), std::nullopt);
    EXPECT_EQ(kind_filter_names(4 | 8), "document|pdf");
    EXPECT_EQ(kind_filter_names(255), "app|folder|document|pdf|image|video|audio|archive");
}

TEST(QueryTerms, SplitAndFilterWords) {
    using Terms = std::vector<std::string>;
    const std::vector<std::pair<std::string, Terms>> splits = {
        {"a  b", {"a", "b"}},
        {"say \"hello world\"", {"say", "hello world"}},
        {"ab\"c d\"e", {"abc de"}},
        {"a\"b", {"a", "b"}},
        {"\"\"", {""}},
        {"   ", {}},
        {"", {}},
        {"가\u3000나\u00a0다", {"가", "나", "다"}},
        {"Keep CASE", {"Keep", "CASE"}},
    };
    for (const auto& [text, terms] : splits) EXPECT_EQ(split_query_terms(text), terms) << text;

    EXPECT_EQ(kind_filter_value(Terms{"photo", "KIND:Image"}), "image");
    EXPECT_EQ(kind_filter_value(Terms{"kindness"}), std::nullopt);
    EXPECT_EQ(kind_filter_value(Terms{"kind:"}), "");

    EXPECT_TRUE(is_query_filter_token("Size:>10"));
    EXPECT_FALSE(is_query_filter_token("tags:"));
    EXPECT_TRUE(is_query_filter_token("tag:"));
    EXPECT_TRUE(is_query_filter_token("modified-range:x"));
    EXPECT_FALSE(is_query_filter_token("kind"));
}

}  // namespace
}  // namespace vorna::core
