#include "content/search/document_categories.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "content/search/content_searcher.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::content {

namespace {

struct Category {
    std::string_view key;
    std::string_view description;
    core::TextId label;
};

constexpr Category categories[] = {
    {"contract", "계약 당사자, 의무, 해지 조건, 서명. Signed agreement, contract terms, parties and signatures.",
     core::text::document_category_contract},
    {"estimate", "견적 금액, 수량, 단가, 공급가액, 납기. Quotation for pricing and delivery.",
     core::text::document_category_estimate},
    {"receipt", "결제 내역, 부가세, 승인 번호, 구매 증빙. Receipt, purchase details, total paid and payment method.",
     core::text::document_category_receipt},
    {"meeting", "회의 참석자, 안건, 의사 결정과 할 일. Meeting minutes with decisions and action items.",
     core::text::document_category_meeting},
    {"report", "조사 및 분석 결과, 데이터 지표와 결론. Findings, metrics, report and analysis.",
     core::text::document_category_report},
    {"technical",
     "소프트웨어 설계, 서버 설정, 배포 명령. Technical documentation, APIs, deployment and architecture.",
     core::text::document_category_technical},
    {"reservation",
     "숙박이나 교통, 행사 예약 시간과 장소. Booking confirmation, hotel reservation and check-in date.",
     core::text::document_category_reservation},
    {"study", "강의 노트, 예제 문제, 과제, 읽을거리. Course notes, study guides and lessons.",
     core::text::document_category_study},
};

// At most this many characters of a document are embedded, whatever its size.
constexpr std::size_t classified_char_limit = 1500;

const Category* category_of(std::string_view key) {
    const auto* found = std::ranges::find(categories, key, &Category::key);
    return found == std::end(categories) ? nullptr : found;
}


bool has_visible_char(std::string_view text) {
    return std::ranges::any_of(core::to_code_points(text), [](char32_t c) { return !core::is_white_space(c); });
}

// The mean of the file's fragment vectors; vectors of another length than
// the first count in the divisor but add nothing.
std::optional<std::vector<float>> fragment_mean(const ContentSearcher& searcher, std::string_view path) {
    const std::string parent(core::path_parent(path).value_or(""));
    const std::string scope = resolve_scope_folder(parent, searcher.exclusions().folders);
    auto rows = searcher.index().fragments_under(scope);
    if (!rows) return std::nullopt;
    const std::string source = core::native_path(path);
    std::vector<const std::vector<float>*> found;
    for (const FragmentRow& row : *rows) {
        if (core::native_path(row.path) == source) found.push_back(&row.vector);
    }
    if (found.empty()) return std::nullopt;
    std::vector<float> mean(found.front()->size(), 0.0f);
    const auto count = static_cast<float>(found.size());
    for (const std::vector<float>* vector : found) {
        if (vector->size() != mean.size()) continue;
        for (std::size_t i = 0; i < mean.size(); ++i) mean[i] += (*vector)[i] / count;
    }
    return mean;
}

}  // namespace

std::optional<std::vector<std::string>> classify_document(const ContentSearcher& searcher, std::string_view path) {
    const Embedder* embedder = searcher.embedder();
    if (!embedder) return std::nullopt;
    const core::ScopeWalker walker{core::read_mount_points()};
    if (!is_indexed_and_current(searcher.index(), walker, searcher.exclusions(), path)) return std::nullopt;

    auto body = searcher.index().body_text(path);
    std::optional<std::vector<float>> doc;
    if (body && *body && has_visible_char(**body)) {
        auto embedded = embedder->embed_classification(base::first_characters(**body, classified_char_limit));
        if (!embedded) return std::nullopt;
        doc = std::move(*embedded);
    } else {
        doc = fragment_mean(searcher, path);
        if (!doc) return std::nullopt;
    }

    std::vector<std::pair<float, std::string_view>> scored;
    for (const Category& category : categories) {
        auto description = embedder->embed_classification(category.description);
        if (!description) continue;
        const float score = cosine_similarity(*description, *doc);
        // A damaged vector's NaN would break the sort's order.
        if (!std::isfinite(score)) continue;
        scored.emplace_back(score, category.key);
    }
    std::ranges::stable_sort(scored, [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < scored.size() && i < 3; ++i) keys.emplace_back(scored[i].second);
    return keys;
}

std::string category_label(core::UiLanguage language, std::string_view key) {
    const Category* category = category_of(key);
    return category ? std::string(core::ui_text(language, category->label)) : std::string();
}

}  // namespace vorna::content
