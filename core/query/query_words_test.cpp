#include "core/query/query_words.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace query_words_test {

TEST(QueryWords, PlainTermsAndKindFilters) {
    const std::string text = "report KIND:Pdf \"tax 2023\" size:>100 kind: kind:image";
    EXPECT_EQ(query_plain_terms(text), (std::vector<std::string>{"report", "tax 2023"}));
    EXPECT_EQ(query_kind_filters(text), (std::vector<std::string>{"pdf", "image"}));
    EXPECT_TRUE(query_plain_terms("kind: tag:x modified-range:1:2").empty());
    EXPECT_TRUE(query_kind_filters("").empty());
}

TEST(QueryWords, KindCaptionNamesTheLowestKindAndCountsTheRest) {
    const KindSet document_pdf_image = 4 | 8 | 16;
    EXPECT_EQ(kind_filter_caption(document_pdf_image, UiLanguage::Korean), "문서 외 2");
    EXPECT_EQ(kind_filter_caption(document_pdf_image, UiLanguage::Japanese), "書類 ほか2件");
    EXPECT_EQ(kind_filter_caption(document_pdf_image, UiLanguage::English), "Documents +2");
    EXPECT_EQ(kind_filter_caption(document_pdf_image, UiLanguage::German), "Dokumente +2");
    EXPECT_EQ(kind_filter_caption(128, UiLanguage::Korean), "압축 파일");
    EXPECT_EQ(kind_filter_caption(128, UiLanguage::English), "Archives");
    // Bits above 7 name no kind and are not counted.
    EXPECT_EQ(kind_filter_caption(2 | 0x100, UiLanguage::Spanish), "Carpetas");
    EXPECT_EQ(kind_filter_caption(0, UiLanguage::Korean), std::nullopt);
    EXPECT_EQ(kind_filter_caption(0x8000, UiLanguage::Korean), std::nullopt);
}

} // namespace query_words_test
} // namespace vorna::core
