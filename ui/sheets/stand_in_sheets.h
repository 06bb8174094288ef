// Sheets whose own view is built with their feature, later. Until then they
// draw nothing and close with Escape. Confirming keeps each as it is, except
// the report (SimilarFiles), which closes.
// A sheet that gets its own view moves to a source pair of its own.
#pragma once

#include <string>
#include <vector>

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct SimilarFiles {
    std::string title;
    std::string message;

    static constexpr std::string_view name = "similar-files";
    std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const { return std::nullopt; }
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

struct DownloadOffer {
    static constexpr std::string_view name = "download-offer";
    std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const { return std::nullopt; }
};

} // namespace vorna::ui::sheet
