// Giving a typed tag to items from the window: the tag store changes the
// items, and a tag that at least one item received becomes the newest used
// tag and is no longer hidden.
#include "core/stores/tag_lists.h"
#include "core/stores/tag_store.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

bool ExplorerView::apply_tags(const std::vector<std::string>& paths, std::string_view typed, Cx& cx) {
    const std::string tag = core::clean_tag_name(typed);
    if (tag.empty() || !services.data_folder) return false;
    core::TagStore store = core::TagStore::open(*services.data_folder / "explorer" / "tags.json");
    std::size_t failed = 0;
    for (const std::string& path : paths) {
        std::vector<std::string> tags = store.tags_of(path).value_or(std::vector<std::string>{});
        tags.push_back(tag);
        if (!store.set_tags(path, tags)) ++failed;
    }
    if (failed < paths.size()) {
        core::record_used_tag(services.data_folder, tag);
        recent_custom_tags = core::recent_custom_tags(core::load_tag_list(core::used_tags_path(services.data_folder)));
    }
    cx.notify();
    return failed == 0;
}

} // namespace vorna::ui
