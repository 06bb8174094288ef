// "Find Similar Files" and "Suggest Tags": one file looked at through the
// content index. The answer is computed off the window thread from the
// index's stored vectors and opens as the results sheet, unless a newer
// request or another sheet came first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/text/ui_language.h"
#include "kelv/app/app.h"
#include "ui/sheets/similar_files_sheet.h"

namespace vorna::content {
class ContentSearcher;
}

namespace vorna::ui {

struct ExplorerView;

enum class SemanticKind : std::uint8_t { find_similar, suggest_tags };

struct SemanticRequest {
    SemanticKind kind = SemanticKind::find_similar;
    std::string path;
    std::string root; // the first indexed folder that holds the path
    std::shared_ptr<const content::ContentSearcher> search;
    core::UiLanguage language = core::UiLanguage::English;
};

// At most this many similar files are listed.
inline constexpr std::size_t similar_files_limit = 30;

// A similarity score as a whole percentage: clamped to 0..1 (a score that
// is not a number counts as 0), rounded half away from zero.
std::string similarity_percent(float score);

// The sheet for the request; failures become its message. Blocks on the
// index: call it off the window thread.
sheet::SimilarFiles build_semantic_sheet(const SemanticRequest& request);

// The sheet that tells why the request could not be asked.
sheet::SimilarFiles semantic_notice_sheet(std::string title, std::string message);

// "Find Similar Files" and "Suggest Tags" on the one selected item: a notice
// at once when the index or its engine cannot answer, else the answer once
// it is computed.
void run_semantic_command(ExplorerView& view, SemanticKind kind, kelv::Context<ExplorerView>& cx);
// Opens the answer only for the newest request and over no sheet.
void apply_semantic_sheet(ExplorerView& view, sheet::SimilarFiles answer, std::uint64_t generation,
                          kelv::Context<ExplorerView>& cx);

} // namespace vorna::ui
