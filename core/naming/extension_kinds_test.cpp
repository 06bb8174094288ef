#include "core/naming/extension_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorna::core {
namespace {

// The rows where the uses disagree: each column keeps its own use's answer.
TEST(ExtensionKinds, EachUseKeepsItsOwnAnswer) {
    struct Case {
        std::string_view extension;
        ListingCategory listing;
        DocumentText text;
        StorageGroup storage;
        PreviewClass preview;
        KindName kind_name;
        IndexMedia index;
    };
    const Case cases[] = {
        {"3gp", ListingCategory::video, DocumentText::none, StorageGroup::other, PreviewClass::none, KindName::none,
         IndexMedia::video},
        {"wmv", ListingCategory::none, DocumentText::none, StorageGroup::videos, PreviewClass::video, KindName::none,
         IndexMedia::none},
        {"svg", ListingCategory::none, DocumentText::markup, StorageGroup::images, PreviewClass::none,
         KindName::image, IndexMedia::none},
        {"m4b", ListingCategory::none, DocumentText::none, StorageGroup::other, PreviewClass::none, KindName::none,
         IndexMedia::sound},
        {"hwp", ListingCategory::none, DocumentText::none, StorageGroup::documents, PreviewClass::none,
         KindName::none, IndexMedia::hwp},
        {"heic", ListingCategory::image, DocumentText::none, StorageGroup::images, PreviewClass::heif,
         KindName::image, IndexMedia::picture},
    };
    for (const Case& c : cases) {
        const ExtensionKinds* row = extension_kinds(c.extension);
        ASSERT_NE(row, nullptr) << c.extension;
        EXPECT_EQ(row->listing, c.listing) << c.extension;
        EXPECT_EQ(row->text, c.text) << c.extension;
        EXPECT_EQ(row->storage, c.storage) << c.extension;
        EXPECT_EQ(row->preview, c.preview) << c.extension;
        EXPECT_EQ(row->kind_name, c.kind_name) << c.extension;
        EXPECT_EQ(row->index, c.index) << c.extension;
    }
    EXPECT_EQ(extension_kinds("xyz"), nullptr);
    EXPECT_EQ(extension_kinds("MP4"), nullptr) << "the table is asked in lower case";
    EXPECT_EQ(extension_kinds(""), nullptr);
    EXPECT_TRUE(extension_kinds("appimage")->app_filter);
}

// Every known extension finds its own row, and texts close to one (a prefix,
// one byte more, a NUL inside, an upper-case letter) find none of another.
TEST(ExtensionKinds, EachExtensionFindsItsOwnRowAndNearMissesFindNone) {
    const std::vector<std::string_view> known = {
        "wav", "mp3", "m4a", "m4b", "aac", "aiff", "aif", "aifc", "caf", "flac", "ogg", "opus", "wma",
        "mp4", "mov", "m4v", "avi", "mpeg", "mpg", "3gp", "mkv", "webm", "jpg", "jpeg", "png", "heic",
        "heif", "webp", "gif", "tif", "tiff", "bmp", "7z", "app", "appimage", "avif", "bz2", "c", "cc",
        "cpp", "cs", "css", "csv", "desktop", "dmg", "dng", "doc", "docm", "docx", "eml", "exe", "go", "gz",
        "h", "hpp", "htm", "html", "hwp", "hwpx", "ico", "ics", "ini", "iso", "java", "js", "json", "jsonl",
        "jsx", "key", "kt", "log", "markdown", "md", "numbers", "odp", "ods", "odt", "pages", "pdf", "php",
        "pkg", "ppt", "pptm", "pptx", "py", "rar", "raw", "rb", "rs", "rst", "rtf", "scss", "sh", "sql",
        "srt", "svelte", "svg", "swift", "tar", "tex", "text", "tgz", "toml", "ts", "tsv", "tsx", "txt",
        "vtt", "vue", "wmv", "xls", "xlsm", "xlsx", "xml", "xz", "yaml", "yml", "zip", "zsh"};
    for (const std::string_view extension : known) {
        const ExtensionKinds* row = extension_kinds(extension);
        ASSERT_NE(row, nullptr) << extension;
        EXPECT_EQ(row->extension, extension);
        const std::string longer = std::string(extension) + "x";
        const std::string with_nul = std::string(extension) + std::string(1, '\0');
        std::string upper(extension);
        upper[0] = static_cast<char>(upper[0] >= 'a' && upper[0] <= 'z' ? upper[0] - 'a' + 'A' : upper[0]);
        for (const std::string_view near : {extension.substr(0, extension.size() - 1), std::string_view(longer),
                                             std::string_view(with_nul), std::string_view(upper)}) {
            if (near == extension) continue;
            const ExtensionKinds* other = extension_kinds(near);
            EXPECT_TRUE(other == nullptr || other->extension == near) << extension << " / " << near;
        }
    }
}

// The index records which formats its media engines read in this order.
TEST(ExtensionKinds, TheIndexMediaListsKeepTheirOrder) {
    EXPECT_EQ(index_media_extensions({IndexMedia::sound, IndexMedia::video}),
              (std::vector<std::string>{"wav", "mp3", "m4a", "m4b",  "aac", "aiff", "aif", "aifc",
                                        "caf", "flac", "ogg", "opus", "wma", "mp4",  "mov", "m4v",
                                        "avi", "mpeg", "mpg", "3gp",  "mkv", "webm"}));
    EXPECT_EQ(index_media_extensions({IndexMedia::picture}),
              (std::vector<std::string>{"jpg", "jpeg", "png", "heic", "heif", "webp", "gif", "tif", "tiff", "bmp"}));
}

} // namespace
} // namespace vorna::core
