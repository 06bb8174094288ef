// Sheets whose own view is built with their feature, later. Until then the
// first four show a card with their title and a button that closes them, so
// that the window never sits behind a modal sheet the user cannot see; the
// others draw nothing and close with Escape. Confirming keeps each as it is,
// except the reports (Transfers, SimilarFiles), which close.
// A sheet that gets its own view moves to a source pair of its own.
#pragma once

#include <string>
#include <vector>

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct ConnectToServer {
    static constexpr std::string_view name = "connect-to-server";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
};

struct Transfers {
    static constexpr std::string_view name = "transfers";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

struct QuickLook {
    std::string path;

    static constexpr std::string_view name = "quick-look";
    static constexpr bool space_closes = true;
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
};

// Drawn by nothing yet.

struct NetworkComputers {
    static constexpr std::string_view name = "network-computers";
    std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const { return std::nullopt; }
};

struct CompareSync {
    static constexpr std::string_view name = "compare-sync";
    std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const { return std::nullopt; }
};

struct Cleanup {
    static constexpr std::string_view name = "cleanup";
    std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const { return std::nullopt; }
};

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

struct IndexSettings {
    static constexpr std::string_view name = "index-settings";
    std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const { return std::nullopt; }
};

struct Confirm {
    static constexpr std::string_view name = "confirm";
    std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const { return std::nullopt; }
};

} // namespace vorna::ui::sheet
