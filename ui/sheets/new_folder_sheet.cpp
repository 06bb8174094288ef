#include "ui/sheets/new_folder_sheet.h"

#include "core/fs/new_folder.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui::sheet {

namespace {

std::string new_folder_label(core::UiLanguage language, core::TextId id) { return std::string(core::ui_text(language, id)); }

} // namespace

std::optional<kelv::AnyElement> NewFolder::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const std::optional<std::string> folder = view.focused_folder();
    const std::string place = folder ? core::name_display_form(core::path_file_name(*folder)) : std::string();
    return one_field_card(view,
                          {.title = new_folder_label(language, core::text::new_folder),
                           .message = core::fill_placeholders(core::ui_text(language, core::text::new_folder_location),
                                                              {{"place", place}}),
                           .icon = "folder-plus",
                           .width = 400},
                          folder_name_field(view, window), new_folder_label(language, core::text::create), cx);
}

std::vector<SheetFieldSpec> NewFolder::fields(const ExplorerView& view) const {
    return {{new_folder_label(view.language(), core::text::new_folder),
             new_folder_label(view.language(), core::text::folder_name)}};
}

void NewFolder::confirm(ExplorerView& view, SheetCx& cx) const {
    const std::string typed = input_text(view.sheets->sheet_inputs[0]);
    const std::optional<std::string> folder = view.focused_folder();
    if (!folder || core::trim_white_space(typed).empty() || view.sheets->folder_being_made) return;
    // Made on the background executor: a folder on a slow or hung mount
    // must not hold the window. The sheet stays until the answer comes.
    view.sheets->folder_being_made = true;
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, language = view.language(), parent = *folder,
              typed](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<std::expected<std::string, std::string>> job =
              app.background().spawn([fs, language, parent, typed] {
                  return core::create_new_folder(fs->core_os(), language, parent, typed);
              });
          std::expected<std::string, std::string> made = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, SheetCx& cx) {
              view.sheets->folder_being_made = false;
              const bool still_open = view.sheet && view.sheet->is<NewFolder>();
              if (!made) {
                  if (still_open) view.sheets->sheet_error = std::move(made.error());
                  cx.notify();
                  return;
              }
              // Undo takes a made folder back while it is unchanged.
              view.hub->transfers->record_created(*made);
              if (still_open) close_sheet(view, cx);
              view.dispatch({core::ScreenCommand::OperationFinished{{*made}, {parent}, {}}}, cx);
          });
      }).detach();
}

} // namespace vorna::ui::sheet
