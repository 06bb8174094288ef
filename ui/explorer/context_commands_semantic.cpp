// "Find Similar Files" and "Suggest Tags": the checks before a request, the
// request computed on the background executor, and the answer opened only
// while it is still the window's newest and nothing else is open.
#include "ui/explorer/context_commands_semantic.h"

#include <cmath>

#include "content/search/content_searcher.h"
#include "content/search/document_categories.h"
#include "content/search/similar_files.h"
#include "core/path/path.h"
#include "core/scope/root_lists.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {

namespace {

std::string text_of(core::UiLanguage language, core::TextId id) { return std::string(core::ui_text(language, id)); }

core::TextId title_id(SemanticKind kind) {
    return kind == SemanticKind::suggest_tags ? core::text::suggest_tags : core::text::find_similar_files;
}

void fill_similar_files(const SemanticRequest& request, sheet::SimilarFiles& sheet) {
    const auto hits = content::similar_files(*request.search, request.root, request.path, similar_files_limit);
    if (!hits) return;
    if (hits->empty()) {
        sheet.message = text_of(request.language, core::text::no_similar_files);
        return;
    }
    const std::string detail = text_of(request.language, core::text::similarity_detail);
    for (const content::SimilarFile& hit : *hits) {
        const std::optional<std::string> parent = core::path_parent(hit.entry.path);
        const std::string folder = parent ? std::string(core::path_file_name(*parent)) : std::string();
        sheet.items.push_back(
            {.path = hit.entry.path,
             .name = std::string(hit.entry.name()),
             .detail = core::fill_placeholders(detail, {{"percent", similarity_percent(hit.score)}, {"folder", folder}})});
    }
    sheet.message.reset();
}

void fill_tag_suggestions(const SemanticRequest& request, sheet::SimilarFiles& sheet) {
    sheet.targets = {request.path};
    const auto categories = content::classify_document(*request.search, request.path);
    if (!categories) return;
    for (const std::string& key : *categories) {
        // The tag stored is the Korean name in every window; the button says it
        // in the window's language.
        std::string tag = content::category_label(core::UiLanguage::Korean, key);
        if (tag.empty()) continue;
        sheet.tag_labels.push_back(content::category_label(request.language, key));
        sheet.tags.push_back(std::move(tag));
    }
    sheet.message = text_of(request.language, sheet.tags.empty() ? core::text::no_tags_to_suggest
                                                                 : core::text::click_tag_to_add);
}

} // namespace

std::string similarity_percent(float score) {
    const float clamped = std::isnan(score) ? 0.0f : std::clamp(score, 0.0f, 1.0f);
    return std::to_string(static_cast<unsigned>(std::lround(static_cast<double>(clamped) * 100.0)));
}

sheet::SimilarFiles build_semantic_sheet(const SemanticRequest& request) {
    sheet::SimilarFiles sheet{.title = text_of(request.language, title_id(request.kind)),
                              .message = text_of(request.language, core::text::semantic_file_unavailable)};
    if (!request.search) return sheet;
    if (request.kind == SemanticKind::find_similar) {
        fill_similar_files(request, sheet);
    } else {
        fill_tag_suggestions(request, sheet);
    }
    return sheet;
}

sheet::SimilarFiles semantic_notice_sheet(std::string title, std::string message) {
    return sheet::SimilarFiles{.title = std::move(title), .message = std::move(message)};
}

void run_semantic_command(ExplorerView& view, SemanticKind kind, ExplorerView::Cx& cx) {
    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
    if (selection.size() != 1) return;
    const core::UiLanguage lang = view.language();
    std::string title = text_of(lang, title_id(kind));
    const std::uint64_t generation = ++view.commands->semantic_generation;
    const auto notice = [&](core::TextId message) {
        open_sheet(view, Sheet{semantic_notice_sheet(std::move(title), text_of(lang, message))}, cx);
        cx.notify();
    };

    // Where the text model is missing and this build cannot fetch it, the
    // notice says so instead of sending the user to a download that is not there.
    const core::PromptInput downloads = optional_download_states(cx.app());
    const core::TextId unavailable =
        downloads.availability == core::SemanticAvailability::download_required && !downloads.models_downloadable
            ? core::text::semantic_unavailable_no_download_source
            : core::text::semantic_unavailable;
    const std::vector<std::string> folders = view.index_edits->index_settings.folders;
    if (folders.empty()) return notice(unavailable);
    // The process's index service answers with its own connection and the
    // engine it indexes with; without both there is nothing to compare.
    const ContentIndexingHost* host = cx.app().try_global<ContentIndexingHost>();
    if (host == nullptr || !host->indexing || !host->indexing->running()) {
        if (host != nullptr && host->indexing && !host->indexing->stopped())
            reload_content_indexing(cx.app(), host->indexing, view.services.data_folder, view.services.fs);
        return notice(unavailable);
    }
    content::SharedContentIndex index = host->indexing->search_index();
    std::shared_ptr<const content::Embedder> embedder = host->indexing->search_embedder();
    if (!index || !embedder || !embedder->is_ready()) return notice(unavailable);

    const std::string& path = selection.front();
    const auto root = std::ranges::find_if(folders, [&](const std::string& folder) { return core::path_key_within(path, folder); });
    if (root == folders.end()) return notice(core::text::semantic_file_unavailable);

    SemanticRequest request{.kind = kind,
                            .path = path,
                            .root = *root,
                            .search = std::make_shared<content::ContentSearcher>(content::ContentSearcherParts{
                                .index = std::move(index),
                                .fs = view.services.fs,
                                .embedder = std::move(embedder),
                                .excluded = core::normalize_root_list(core::union_paths(
                                    view.index_edits->index_settings.exclusion_list(),
                                    view.index_edits->index_settings_base.exclusion_list()))}),
                            .language = lang};
    cx.spawn([weak = cx.weak_entity(), request = std::move(request), generation](kelv::AsyncApp& app) -> kelv::Task<void> {
          // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
          kelv::Task<sheet::SimilarFiles> built = app.background().spawn([request] { return build_semantic_sheet(request); });
          sheet::SimilarFiles answer = co_await built;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              apply_semantic_sheet(view, std::move(answer), generation, cx);
          });
      }).detach();
}

void apply_semantic_sheet(ExplorerView& view, sheet::SimilarFiles answer, std::uint64_t generation,
                          ExplorerView::Cx& cx) {
    // A newer request, or a sheet the user opened meanwhile, wins.
    if (generation != view.commands->semantic_generation || view.sheet) return;
    open_sheet(view, Sheet{std::move(answer)}, cx);
    cx.notify();
}

} // namespace vorna::ui
