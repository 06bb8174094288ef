// Folder sizes for the Info panel: each folder is counted once per
// modification time, in the background, and the result is kept by the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/storage/storage_by_kind.h"
#include "core/text/ui_language.h"
#include "kelv/app/app.h"

namespace vorna::ui {

// The state byte of a size: the count is running, or it finished whole, or it
// stopped at its item or time limit.
enum class FolderSizeState : std::uint8_t { partial = 0, complete = 1, counting = 2 };

inline constexpr std::uint64_t folder_size_max_items = 2'000'000;
inline constexpr double folder_size_max_seconds = 30;

// The modification time as whole seconds toward zero; an unknown time or a NaN
// gives 0 and a time past the 64-bit range the range's end.
std::int64_t folder_size_stamp(std::optional<double> modified);
// The path, a NUL and the stamp in decimal: a folder changed since its count
// has a new key and is counted again.
std::string folder_size_key(std::string_view path, std::optional<double> modified);

struct FolderSize {
    core::SizeSummary summary;
    FolderSizeState state = FolderSizeState::counting;
};

// Main thread only; the counts run on copies of the path. The cache goes with
// its window, and its counts stop with it: they watch its cancel flag.
class FolderSizeCache {
public:
    FolderSizeCache() = default;
    // The counts move with the sizes; the cache moved from starts afresh.
    FolderSizeCache(FolderSizeCache&& other) noexcept;
    // The counts of the cache replaced stop.
    FolderSizeCache& operator=(FolderSizeCache&& other) noexcept;
    ~FolderSizeCache();

    // Set when the cache goes; a count hands it to its walk.
    std::shared_ptr<const std::atomic<bool>> cancel_flag() const { return cancel_; }
    // Records a count as started; false when the key is known already
    // (counting or done), so a folder is never counted twice.
    bool begin(const std::string& key);
    void finish(const std::string& key, const core::SizeSummary& summary);
    // The total and the state; `counting` for an unknown key, when the total
    // means nothing.
    std::pair<std::uint64_t, FolderSizeState> state_of(std::string_view path, std::optional<double> modified) const;
    const FolderSize* find(std::string_view path, std::optional<double> modified) const;

private:
    std::unordered_map<std::string, FolderSize> sizes_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

// What the Info panel shows: "Calculating" while counting, else
// "{size} ({n} files)", with ", partially calculated" after a cut count and
// ", some folders could not be read" after a count that met such a folder.
std::string folder_size_text(core::UiLanguage language, const FolderSize* size);

struct ExplorerView;
using FolderCx = kelv::Context<ExplorerView>;

inline constexpr std::uint8_t no_folder_color = 255;
inline constexpr std::string_view no_selected_folder_text = "선택한 폴더가 없습니다";

// Counts the folder in the background unless this folder and time were
// asked for already; the window redraws when the count is in.
void request_folder_size(ExplorerView& view, const std::string& path, std::optional<double> modified, FolderCx& cx);
// Sets the folder's colour (codes 0-6) or clears it (`no_folder_color`)
// in the store every window shares, saves the store when the program has
// a data folder, and redraws. Other codes change nothing
// (folder_color_actions.cpp).
void set_folder_color(ExplorerView& view, const std::string& path, std::uint8_t code, FolderCx& cx);
// Colours the first selected folder and answers its path.
std::expected<std::string, std::string> color_selected_folder(ExplorerView& view, std::uint8_t code, FolderCx& cx);

} // namespace vorna::ui
