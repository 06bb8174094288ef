// Giving a typed tag to items from the window: the tag store changes the
// items, and a tag that at least one item received becomes the newest used
// tag and is no longer hidden.
#include "core/stores/tag_lists.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

bool ExplorerView::apply_tags(const std::vector<std::string>& paths, std::string_view typed, Cx& cx) {
    const std::string tag = core::clean_tag_name(typed);
    if (tag.empty() || !services.tags) return false;
    std::size_t failed = 0;
    for (const std::string& path : paths) {
        auto tags = services.tags->tags_of(path);
        if (!tags) {
            ++failed;
            continue;
        }
        tags->push_back(tag);
        if (!services.tags->set_tags(path, *tags)) ++failed;
    }
    if (failed < paths.size()) {
        core::record_used_tag(services.data_folder, tag);
        recent_custom_tags = core::recent_custom_tags(core::load_tag_list(core::used_tags_path(services.data_folder)));
    }
    cx.notify();
    return failed == 0;
}

} // namespace vorna::ui
