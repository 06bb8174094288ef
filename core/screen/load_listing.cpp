#include "core/screen/load_listing.h"

#include "core/fs/folder_listing.h"

namespace vorna::core {

namespace {

ScreenCommand load_children(UiLanguage language, const LocalFileSystem& fs, const ScreenEffect::LoadChildren& effect) {
    auto entries = list_folder_entries(language, fs, effect.folder);
    // A tree row whose folder cannot be read shows as an empty folder.
    return {ScreenCommand::ChildrenLoaded{effect.folder, entries ? std::move(*entries) : std::vector<Entry>{},
                                          effect.tab_id}};
}

} // namespace

std::optional<ScreenCommand> run_load_listing(UiLanguage language, const LocalFileSystem& fs,
                                              const ScreenEffect& effect) {
    if (std::holds_alternative<ScreenEffect::LoadListing>(effect.value)) {
        return run_os_listing_effect(language, fs, OsSources{}, effect);
    }
    if (const auto* children = std::get_if<ScreenEffect::LoadChildren>(&effect.value)) {
        return load_children(language, fs, *children);
    }
    return std::nullopt;
}

std::optional<ScreenCommand> run_os_listing_effect(UiLanguage language, const LocalFileSystem& fs,
                                                   const OsSources& sources, const ScreenEffect& effect) {
    const auto* load = std::get_if<ScreenEffect::LoadListing>(&effect.value);
    if (load == nullptr) return run_load_listing(language, fs, effect);
    LocationResult listed = list_os_location(language, fs, sources, load->location);
    if (listed) {
        return ScreenCommand{ScreenCommand::ListingLoaded{.entries = std::move(listed->entries),
                                                          .tags = std::move(listed->tags),
                                                          .tab_id = load->tab_id,
                                                          .token = load->token,
                                                          .title_keys = std::move(listed->title_keys)}};
    }
    std::string message = listed.error().message ? std::move(*listed.error().message)
                                                 : location_not_supported_text(language);
    return ScreenCommand{ScreenCommand::ListingFailed{std::move(message), load->tab_id, load->token}};
}

} // namespace vorna::core
