#include "ui/sheets/type_path_sheet.h"

#include "core/naming/white_space.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"

namespace vorna::ui::sheet {

namespace {

std::string text_of(core::UiLanguage language, core::TextId id) { return std::string(core::ui_text(language, id)); }

} // namespace

std::optional<kelv::AnyElement> TypePath::card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
    const core::UiLanguage language = view.language();
    const std::optional<kelv::TextInputHandle>& input = view.sheets->sheet_inputs[0];
    const bool focused = input && input->focus_handle().is_focused(window);
    // Why the path is asked for goes above the field, where it wraps: the card's
    // one-line message would cut its second sentence, the one that says what to do.
    const core::TextId why = kind == Kind::file ? core::text::file_chooser_unavailable : core::text::folder_chooser_unavailable;
    auto field = kelv::div().flex_col().gap(8).child(dialog_message_line(text_of(language, why), view.palette.text_secondary));
    if (auto typed = sheet_field(input, focused, text_of(language, core::text::info_path), view.palette, 32))
        field = std::move(field).child(std::move(*typed));
    return one_field_card(view, {.title = prompt, .icon = kind == Kind::file ? "file" : "folder", .width = 460}, kelv::AnyElement(std::move(field)),
                          text_of(language, core::text::choose), cx);
}

std::vector<SheetFieldSpec> TypePath::fields(const ExplorerView& view) const {
    return {{"", text_of(view.language(), core::text::info_path)}};
}

void TypePath::confirm(ExplorerView& view, SheetCx& cx) const {
    const std::string typed(core::trim_white_space(input_text(view.sheets->sheet_inputs[0])));
    if (typed.empty()) return;
    // A dead mount must not stop the window: the check runs in the background.
    const core::FsItemKind wanted = kind == Kind::file ? core::FsItemKind::File : core::FsItemKind::Folder;
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, typed, wanted, chosen = chosen,
              self = this](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<std::optional<std::string>> checking =
              app.background().spawn([fs, typed, wanted]() -> std::optional<std::string> {
                  if (!typed.starts_with('/')) return std::nullopt;
                  const core::FsResult<std::string> resolved = fs->canonicalize(typed);
                  if (!resolved) return std::nullopt;
                  const core::FsResult<core::FsItemKind> found = fs->item_kind(*resolved);
                  if (!found || *found != wanted) return std::nullopt;
                  return *resolved;
              });
          const std::optional<std::string> found = co_await checking;
          weak.update(app.app(), [&](ExplorerView& view, SheetCx& cx) {
              // Answered for this sheet only (compared, never read): another may be open by now.
              if (!view.sheet || view.sheet->get_if<TypePath>() != self) return;
              if (!found) {
                  view.sheets->sheet_error =
                      text_of(view.language(), wanted == core::FsItemKind::File ? core::text::no_file_at_path
                                                                                : core::text::no_folder_at_path);
                  cx.notify();
                  return;
              }
              close_sheet(view, cx);
              if (chosen) chosen(view, {*found}, cx);
              cx.notify();
          });
      }).detach();
}

} // namespace vorna::ui::sheet
