#include "core/naming/extension_kinds.h"

#include <gtest/gtest.h>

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
