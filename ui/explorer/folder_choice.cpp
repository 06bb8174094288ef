#include "ui/explorer/folder_choice.h"

#include <cstdio>

#include "ui/sheets/sheet_host.h"
#include "ui/sheets/type_path_sheet.h"

namespace vorna::ui {

namespace {

void choose_paths(std::string prompt, sheet::TypePath::Kind kind, bool multiple, FoldersChosen chosen,
                  ExplorerView::Cx& cx) {
    const bool files = kind == sheet::TypePath::Kind::file;
    kelv::OneshotReceiver<kelv::PathsResult> answer = cx.app().platform().prompt_for_paths(
        {.files = files, .directories = !files, .multiple = multiple, .prompt = prompt});
    cx.spawn([weak = cx.weak_entity(), answer = std::move(answer), prompt = std::move(prompt), kind,
              chosen = std::move(chosen)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          std::expected<kelv::PathsResult, kelv::Cancelled> result = co_await answer;
          if (!result) co_return;
          if (!*result) {
              // No chooser to show (no portal on this desktop): the path is typed instead.
              std::fprintf(stderr, "선택 창을 열 수 없음: %s\n", result->error().message.c_str());
              weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
                  open_sheet(view, sheet::TypePath{.kind = kind, .prompt = std::move(prompt), .chosen = std::move(chosen)},
                             cx);
                  cx.notify();
              });
              co_return;
          }
          // Cancelled, or nothing picked: nothing happens.
          if (!**result || (**result)->empty()) co_return;
          std::vector<std::string> paths;
          for (const std::filesystem::path& path : *(**result)) paths.push_back(path.string());
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) { chosen(view, paths, cx); });
      }).detach();
}

} // namespace

void choose_folders(std::string prompt, bool multiple, FoldersChosen chosen, ExplorerView::Cx& cx) {
    choose_paths(std::move(prompt), sheet::TypePath::Kind::folder, multiple, std::move(chosen), cx);
}

void choose_file(std::string prompt, FoldersChosen chosen, ExplorerView::Cx& cx) {
    choose_paths(std::move(prompt), sheet::TypePath::Kind::file, false, std::move(chosen), cx);
}

} // namespace vorna::ui
