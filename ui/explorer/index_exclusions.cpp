#include <string>
#include <utility>

#include "core/store/store_error.h"
#include "core/stores/index_settings.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

void ExplorerView::add_index_exclusion_from_input(Cx& cx) {
    const std::string entry = std::exchange(index_exclusion_text, std::string());
    cx.notify();
    if (!services.data_folder) return;
    const std::filesystem::path path = *services.data_folder / "explorer" / "index-settings.json";
    auto base = core::IndexSettings::load_or_default(path);
    if (!base) {
        core::print_store_failure("색인 설정을 읽지 못함: ", base.error());
        return;
    }
    core::IndexSettings current = *base;
    if (!current.add_exclusion(entry)) return;
    if (auto saved = core::IndexSettings::update_locked(path, *base, current); !saved) {
        core::print_store_failure("색인 설정을 저장하지 못함: ", saved.error());
    }
}

} // namespace vorna::ui
