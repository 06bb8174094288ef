#include "ui/explorer/drop.h"

#include "base/utf8.h"
#include "core/transfers/drop_plan.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

void drop_paths(ExplorerView& view, const std::vector<std::string>& paths, const std::string& destination,
                              bool from_other_app, bool control_held, ExplorerView::Cx& cx) {
    const bool copy_all = from_other_app || control_held;
    // Planning reads every item's status and the destination's names: it runs
    // in the background and the transfers start once it comes back.
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, paths, destination,
              copy_all](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<core::DropPlan> planning =
              app.background().spawn([fs, paths, destination, copy_all] {
                  return core::plan_drop(*fs, paths, destination, copy_all);
              });
          core::DropPlan plan = co_await planning;
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
              if (!plan.moves.items.empty()) run_file_operation(view, std::move(plan.moves), cx);
              if (!plan.copies.items.empty()) run_file_operation(view, std::move(plan.copies), cx);
              cx.notify();
          });
      }).detach();
}

std::vector<std::string> dropped_path_texts(const std::vector<std::filesystem::path>& dropped) {
    std::vector<std::string> paths;
    paths.reserve(dropped.size());
    for (const std::filesystem::path& path : dropped) paths.push_back(base::utf8_lossy(path.native()));
    return paths;
}

kelv::Div attach_drop_target(kelv::Div element, kelv::WeakEntity<ExplorerView> view, std::string folder,
                             kelv::Hsla highlight) {
    return attach_drop_target(std::move(element), highlight,
                              [view, folder = std::move(folder)](const std::vector<std::string>& paths, bool from_other_app,
                                                                 bool control_held, kelv::App& app) {
                                  view.update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                                      drop_paths(v, paths, folder, from_other_app, control_held, cx);
                                  });
                              });
}

kelv::Div attach_drop_target(kelv::Div element, kelv::Hsla highlight, DropHandler on_drop) {
    auto lit = [highlight](kelv::Style& style) { style.background = highlight; };
    auto handler = std::make_shared<const DropHandler>(std::move(on_drop));
    return std::move(element)
        .drag_over<DraggedItems>(lit)
        .drag_over_paths(lit)
        .on_drop<DraggedItems>([handler](const DraggedItems& items, kelv::Window& window, kelv::App& app) {
            (*handler)(items.paths(), false, window.modifiers().control, app);
            window.stop_propagation();
        })
        .on_drop_paths([handler](const std::vector<std::filesystem::path>& dropped, kelv::Window& window,
                                 kelv::App& app) {
            (*handler)(dropped_path_texts(dropped), true, window.modifiers().control, app);
            window.stop_propagation();
        });
}

} // namespace vorna::ui
