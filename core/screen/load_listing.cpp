#include "core/screen/load_listing.h"

#include <array>
#include <string_view>

#include "core/fs/folder_listing.h"
#include "core/fs/location_listing.h"

namespace vorna::core {

namespace {

// Recent, Shared, the Trash and tags are listed by the platform's own
// places; a place that reaches this folder reader is not listable here.
constexpr std::array<std::string_view, 6> not_supported_texts{
    "이 위치는 아직 지원하지 않습니다.",
    "This location is not supported yet.",
    "この場所にはまだ対応していません。",
    "Esta ubicación aún no es compatible.",
    "Cet emplacement n'est pas encore pris en charge.",
    "Dieser Ort wird noch nicht unterstützt.",
};

std::string not_supported_text(int language) {
    const bool known = language >= 0 && language < static_cast<int>(not_supported_texts.size());
    return std::string(not_supported_texts[known ? static_cast<std::size_t>(language) : 0]);
}

ScreenCommand load_listing(int language, const LocalFileSystem& fs, const ScreenEffect::LoadListing& effect) {
    LocationListing listing = list_location(language, fs, effect.location);
    if (auto* folder = std::get_if<FolderListing>(&listing)) {
        return {ScreenCommand::ListingLoaded{std::move(folder->entries), std::move(folder->tags), effect.tab_id,
                                             effect.token}};
    }
    std::string message = std::holds_alternative<ListingFailure>(listing) ? std::move(std::get<ListingFailure>(listing).text)
                                                                          : not_supported_text(language);
    return {ScreenCommand::ListingFailed{std::move(message), effect.tab_id, effect.token}};
}

ScreenCommand load_children(int language, const LocalFileSystem& fs, const ScreenEffect::LoadChildren& effect) {
    auto entries = list_folder_entries(language, fs, effect.folder);
    // A tree row whose folder cannot be read shows as an empty folder.
    return {ScreenCommand::ChildrenLoaded{effect.folder, entries ? std::move(*entries) : std::vector<Entry>{},
                                          effect.tab_id}};
}

} // namespace

std::optional<ScreenCommand> run_load_listing(int language, const LocalFileSystem& fs, const ScreenEffect& effect) {
    if (const auto* listing = std::get_if<ScreenEffect::LoadListing>(&effect.value)) {
        return load_listing(language, fs, *listing);
    }
    if (const auto* children = std::get_if<ScreenEffect::LoadChildren>(&effect.value)) {
        return load_children(language, fs, *children);
    }
    return std::nullopt;
}

} // namespace vorna::core
