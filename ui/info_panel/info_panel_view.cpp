// The Info panel's column: a header with the title and the close button,
// then the body for what is selected: an empty state, one item's preview,
// actions, cloud status, properties, permissions and More Info, or the
// summary of several items.
#include "core/text/counted_text.h"
#include "ui/info_panel/info_panel_view.h"

#include <algorithm>
#include <array>

#include "core/menus/command_payloads.h"
#include "core/menus/explorer_menus.h"
#include "core/text/placeholders.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "ui/info_panel/info_rows.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/thumbnail_cell.h"
#include "uikit/buttons.h"
#include "uikit/empty_state.h"
#include "uikit/fields.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

using uikit::hsla;
namespace text = core::text;

// The fixed words after "perm:" that name the three classes' controls in every language.
constexpr std::array<std::string_view, 3> permission_class_ids = {"소유자", "그룹", "그 밖의 사용자"};

// A click that asks the window for something.
uikit::ClickHandler asking(kelv::WeakEntity<InfoPanelView> weak, InfoPanelRequest request) {
    return uikit::click_handler([weak, request](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
        weak.update(app, [&](InfoPanelView&, InfoPanelView::Cx& cx) { cx.emit(request); });
    });
}

std::string ui(core::UiLanguage language, core::TextId id) {
    return std::string(core::ui_text(language, id));
}

kelv::Div body_frame() {
    return kelv::div().id("inspector-body").flex_1().min_h(kelv::px(0)).overflow_y_scroll().p(16).flex_col().gap(14);
}

kelv::AnyElement permission_row(std::uint8_t access_class, const PermissionRows& rows, core::UiLanguage language,
                                const uikit::Palette& p, InfoPanelView::Cx& cx) {
    const std::uint8_t level = core::permission_level(rows.mode, access_class);
    const std::string class_name = ui(language, core::permission_class_text(access_class));
    std::string level_name = ui(language, core::permission_level_text(level));
    auto row = kelv::div().flex_row().items_center().gap(10).child(
        kelv::div().w(92).flex_none().text_size(12).text_color(hsla(p.text_secondary)).child(kelv::text(class_name)));
    if (!rows.editable) {
        return std::move(row).child(
            kelv::div().text_size(12).text_color(hsla(p.text)).child(kelv::text(std::move(level_name))));
    }
    const std::string label = core::fill_placeholders(core::ui_text(language, text::class_permission_access),
                                                      {{"class", class_name}, {"access", level_name}});
    auto control =
        kelv::div()
            .id(kelv::ElementId("perm:" + std::string(permission_class_ids.at(access_class))))
            .role("button")
            .aria_label(label)
            .h(22)
            .px(8)
            .flex_row()
            .items_center()
            .gap(5)
            .rounded(6)
            .border(1)
            .border_color(hsla(p.border))
            .cursor_pointer()
            .hover([c = hsla(p.hover)](kelv::Style& s) { s.background = c; })
            .child(kelv::div().text_size(12).text_color(hsla(p.text)).child(kelv::text(std::move(level_name))))
            .child(uikit::icon("chevron-down", 9, p.text_faint))
            .on_mouse_down(
                kelv::MouseButton::left,
                cx.listener<kelv::MouseDownEvent>([access_class](InfoPanelView&, const kelv::MouseDownEvent& e,
                                                                 kelv::Window& window, InfoPanelView::Cx& cx) {
                    window.stop_propagation();
                    cx.emit(InfoPanelRequest{InfoPanelRequest::PermissionMenu{access_class, e.position}});
                }));
    return std::move(row).child(std::move(control));
}

std::optional<kelv::AnyElement> permissions_section(const std::string& path, core::UiLanguage language,
                                                    const uikit::Palette& p, InfoPanelView::Cx& cx) {
    const std::optional<PermissionRows> rows = permission_rows_of(path);
    if (!rows) return std::nullopt;
    auto section = kelv::div()
                       .id("permissions")
                       .flex_col()
                       .gap(7)
                       .child(kelv::div()
                                  .text_size(12)
                                  .font_weight(kelv::FontWeight::medium)
                                  .text_color(hsla(p.text_secondary))
                                  .child(kelv::text(ui(language, text::permissions_heading))));
    for (std::uint8_t access_class = 0; access_class < 3; ++access_class) {
        section = std::move(section).child(permission_row(access_class, *rows, language, p, cx));
    }
    if (!rows->editable) {
        section = std::move(section).child(kelv::div()
                                               .id("permissions-note")
                                               .text_size(11)
                                               .text_color(hsla(p.text_faint))
                                               .child(kelv::text(ui(language, text::only_owner_changes_permissions))));
    }
    return section;
}

std::optional<kelv::AnyElement> cloud_row(InfoPanelView& view, const std::string& path, InfoPanelView::Cx& cx) {
    view.refresh_cloud_status(path, cx);
    if (!view.cloud_provider->is_available()) return std::nullopt;
    const std::optional<core::CloudTexts> texts = core::cloud_status_texts(view.cloud.find(path));
    if (!texts) return std::nullopt;
    const uikit::Palette& p = view.inputs.palette;
    const core::UiLanguage language = view.inputs.language;
    auto row = kelv::div()
                   .id("inspector-cloud")
                   .flex_row()
                   .items_center()
                   .justify_between()
                   .gap(8)
                   .child(uikit::status_pill(ui(language, texts->status), texts->pending ? p.text_secondary : p.green));
    if (texts->action) {
        auto button = kelv::div()
                          .id("inspector-cloud-action")
                          .h(24)
                          .flex_none()
                          .px(6)
                          .flex_row()
                          .items_center()
                          .rounded(6)
                          .text_size(12)
                          .font_weight(kelv::FontWeight::medium)
                          .text_color(hsla(p.accent))
                          .whitespace_nowrap()
                          .hover([c = hsla(p.hover)](kelv::Style& s) { s.background = c; })
                          .active([c = hsla(p.pressed)](kelv::Style& s) { s.background = c; })
                          .child(kelv::text(ui(language, *texts->action)));
        row = std::move(row).child(
            uikit::clickable(std::move(button), ui(language, *texts->action), true,
                             uikit::click_handler([weak = cx.weak_entity(), path](const kelv::ClickEvent&,
                                                                                  kelv::Window&, kelv::App& app) {
                                 weak.update(app, [&](InfoPanelView& view, InfoPanelView::Cx& cx) {
                                     view.download_cloud_item(path, cx);
                                 });
                             })));
    }
    return row;
}

kelv::AnyElement property_list(std::string_view id, const std::vector<PropertyRow>& rows, core::UiLanguage language,
                               const uikit::Palette& p) {
    auto list = kelv::div().flex_col().gap(7);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        list = std::move(list).child(
            uikit::value_row({std::string(id), k}, ui(language, rows[k].label), rows[k].value, language, p));
    }
    return list;
}

kelv::AnyElement one_item_body(InfoPanelView& view, InfoPanelView::Cx& cx) {
    const InfoPanelView::Inputs& in = view.inputs;
    const core::Entry& entry = in.selection.first.front();
    const uikit::Palette& p = in.palette;
    const core::UiLanguage language = in.language;
    const bool in_trash = std::holds_alternative<core::Location::Trash>(in.location.place);
    const bool in_folder = std::holds_alternative<core::Location::Folder>(in.location.place);
    const kelv::WeakEntity<InfoPanelView> weak = cx.weak_entity();

    InfoRowContext context{.language = language,
                           .utc_offset_seconds = in.utc_offset_seconds,
                           .in_trash = in_trash,
                           .in_folder = in_folder,
                           .folder_size = in.folder_size};
    if (in.tags) {
        // A failed look-up shows no Tags row.
        if (auto tags = in.tags->tags_of(entry.path)) context.tags = std::move(*tags);
    }

    std::optional<kelv::AnyElement> thumbnail = entry_thumbnail_cell(entry, true, 260, 152);
    auto preview = kelv::div()
                       .id("inspector-preview")
                       .w_full()
                       .h(168)
                       .flex_none()
                       .flex_row()
                       .items_center()
                       .justify_center()
                       .rounded(12)
                       .bg(hsla(p.muted))
                       .child(thumbnail ? std::move(*thumbnail) : entry_icon_element(entry, p, 96, context.tags));
    auto title_block = kelv::div()
                           .flex_col()
                           .gap(3)
                           .child(kelv::div()
                                      .id("title")
                                      .text_size(15)
                                      .font_weight(kelv::FontWeight::semibold)
                                      .text_color(hsla(p.text))
                                      .child(kelv::text(std::string(entry.title()))))
                           .child(kelv::div()
                                      .id("subtitle")
                                      .text_size(12)
                                      .text_color(hsla(p.text_secondary))
                                      .child(kelv::text(info_subtitle(language, entry))));
    const auto half = [](kelv::AnyElement button) { return kelv::div().flex_1().min_w(0).child(std::move(button)); };
    auto actions = kelv::div()
                       .flex_row()
                       .gap(8)
                       .child(half(uikit::primary_button(
                           {.on_click = asking(weak, {InfoPanelRequest::OpenAt{in.selection.first_position}}),
                            .id = "inspector-open",
                            .label = ui(language, text::open),
                            .height = 28,
                            .full_width = true},
                           p)))
                       .child(half(uikit::secondary_button({.on_click = asking(weak, {InfoPanelRequest::QuickLook{}}),
                                                            .id = "inspector-quick-look",
                                                            .label = ui(language, text::quick_look),
                                                            .height = 28,
                                                            .full_width = true},
                                                           p)));

    auto body = body_frame().child(std::move(preview)).child(std::move(title_block)).child(std::move(actions));
    if (!in_trash) {
        if (std::optional<kelv::AnyElement> cloud = cloud_row(view, entry.path, cx))
            body = std::move(body).child(std::move(*cloud));
    }
    body = std::move(body).child(property_list("prop", info_main_rows(context, entry), language, p));
    if (in_folder) {
        if (auto section = permissions_section(entry.path, language, p, cx))
            body = std::move(body).child(std::move(*section));
    }
    body = std::move(body)
               .child(uikit::secondary_button({.on_click = asking(weak, {InfoPanelRequest::EditTags{}}),
                                               .id = "inspector-tags",
                                               .label = ui(language, text::edit_tags),
                                               .height = 28,
                                               .full_width = true},
                                              p))
               .child(kelv::div().w_full().h(1).flex_none().bg(hsla(p.separator)));

    auto disclosure =
        kelv::div()
            .id("disclosure")
            .role("button")
            .aria_label(ui(language, text::more_info))
            .h(22)
            .flex_row()
            .items_center()
            .gap(6)
            .cursor_pointer()
            .child(uikit::icon(view.more_info_expanded ? "chevron-down" : "chevron-right", 10, p.text_faint))
            .child(kelv::div()
                       .text_size(12)
                       .font_weight(kelv::FontWeight::medium)
                       .text_color(hsla(p.text_secondary))
                       .child(kelv::text(ui(language, text::more_info))))
            .on_click(cx.listener<kelv::ClickEvent>(
                [](InfoPanelView& view, const kelv::ClickEvent&, kelv::Window&, InfoPanelView::Cx& cx) {
                    view.more_info_expanded = !view.more_info_expanded;
                    cx.notify();
                }));
    if (view.more_info_expanded) disclosure = std::move(disclosure).aria_state("expanded");
    auto more = kelv::div().flex_col().gap(8).child(std::move(disclosure));
    if (view.more_info_expanded)
        more = std::move(more).child(property_list("more", info_more_rows(context, entry), language, p));
    return std::move(body).child(std::move(more));
}

kelv::AnyElement summary_body(const InfoPanelView::Inputs& in) {
    const uikit::Palette& p = in.palette;
    const core::UiLanguage language = in.language;
    const std::vector<core::Entry>& picked = in.selection.first;

    auto stack = kelv::div().w_full().h(150).flex_none().rounded(12).bg(hsla(p.muted)).relative_position();
    const std::size_t shown = std::min<std::size_t>(picked.size(), 3);
    for (std::size_t i = shown; i-- > 0;) {
        stack = std::move(stack).child(kelv::div()
                                           .absolute()
                                           .top(kelv::px(43))
                                           .left(kelv::px(80 + 22 * static_cast<float>(i)))
                                           .child(entry_icon_element(picked[i], p, 64)));
    }
    const std::string title = core::fill_text(language, text::info_item_count,
                                                      {{"n", core::format_count(language, in.selection.count)}});
    const std::string subtitle =
        core::fill_text(language, text::info_size_and_folders,
                                {{"size", core::format_byte_size(language, in.selection.file_bytes)},
                                 {"n", std::to_string(in.selection.folders)}});
    auto title_block = kelv::div()
                           .flex_col()
                           .gap(3)
                           .child(kelv::div()
                                      .id("title")
                                      .role("heading")
                                      .aria_label(title)
                                      .text_size(15)
                                      .font_weight(kelv::FontWeight::semibold)
                                      .text_color(hsla(p.text))
                                      .child(kelv::text(title)))
                           .child(kelv::div()
                                      .id("subtitle")
                                      .role("note")
                                      .aria_label(subtitle)
                                      .text_size(12)
                                      .text_color(hsla(p.text_secondary))
                                      .child(kelv::text(subtitle)));
    auto list = kelv::div().flex_col().gap(6);
    for (std::size_t n = 0; n < picked.size() && n < InfoSelection::listed; ++n) {
        list = std::move(list).child(
            kelv::div()
                .flex_row()
                .items_center()
                .gap(8)
                .child(entry_icon_element(picked[n], p, 16))
                .child(kelv::div()
                           .id({"picked", n})
                           .flex_1()
                           .min_w(0)
                           .text_size(12)
                           .text_color(hsla(p.text))
                           .truncate()
                           .child(kelv::text(std::string(picked[n].title())))));
    }
    if (in.selection.count > InfoSelection::listed) {
        list = std::move(list).child(kelv::div()
                                         .id("more-count")
                                         .role("note")
                                         .aria_label(core::fill_placeholders(
                                             core::ui_text(language, text::and_more),
                                             {{"n", std::to_string(in.selection.count - InfoSelection::listed)}}))
                                         .text_size(11)
                                         .text_color(hsla(p.text_faint))
                                         .child(kelv::text(core::fill_placeholders(
                                             core::ui_text(language, text::and_more),
                                             {{"n", std::to_string(in.selection.count - InfoSelection::listed)}}))));
    }
    return body_frame().child(std::move(stack)).child(std::move(title_block)).child(std::move(list));
}

} // namespace

kelv::AnyElement InfoPanelView::render(kelv::Window&, Cx& cx) {
    follow_cloud_provider();
    const uikit::Palette& p = inputs.palette;
    const core::UiLanguage language = inputs.language;
    kelv::AnyElement body;
    if (inputs.selection.count == 0 || inputs.selection.first.empty()) {
        body = kelv::div()
                   .flex_1()
                   .min_h(kelv::px(0))
                   .child(uikit::empty_state("panel-right", ui(language, text::no_item_selected), std::nullopt, p));
    } else if (inputs.selection.count == 1) {
        body = one_item_body(*this, cx);
    } else {
        body = summary_body(inputs);
    }
    auto header = kelv::div()
                      .w_full()
                      .h(30)
                      .flex_none()
                      .pl(16)
                      .pr(8)
                      .flex_row()
                      .items_center()
                      .justify_between()
                      .border_b(1)
                      .border_color(hsla(p.separator))
                      .child(kelv::div()
                                 .text_size(11)
                                 .font_weight(kelv::FontWeight::semibold)
                                 .text_color(hsla(p.text_secondary))
                                 .child(kelv::text(ui(language, text::info))))
                      .child(uikit::icon_button({.on_click = asking(cx.weak_entity(), {InfoPanelRequest::Close{}}),
                                                 .icon = "x",
                                                 .id = "inspector-close",
                                                 .label = ui(language, text::close_info),
                                                 .width = 22,
                                                 .height = 22,
                                                 .icon_size = 10},
                                                p));
    return kelv::div()
        .id("inspector")
        .role("complementary")
        .aria_label(ui(language, text::info))
        .w(300)
        .h_full()
        .flex_none()
        .flex_col()
        .border_l(1)
        .border_color(hsla(p.separator))
        .bg(hsla(p.background))
        .child(std::move(header))
        .child(std::move(body));
}

InfoSelection info_selection_of(const core::View& listing) {
    // The totals are the ones the bars show, counted once per selection.
    const core::View::SelectedTotals totals = listing.selected_totals();
    InfoSelection selection{.count = totals.count,
                            .file_bytes = totals.file_bytes,
                            .folders = totals.folders,
                            .stamp = listing.selection_stamp(),
                            .selection_size = listing.selection.size()};
    const std::vector<std::size_t>& positions = listing.selected_positions();
    if (!positions.empty()) selection.first_position = positions.front();
    for (std::size_t i = 0; i < positions.size() && i < InfoSelection::listed; ++i)
        selection.first.push_back(*listing.entry_row(positions[i]).entry());
    return selection;
}

bool InfoSelection::counted_from(const core::View& listing) const {
    return stamp == listing.selection_stamp() && selection_size == listing.selection.size();
}

} // namespace vorna::ui
