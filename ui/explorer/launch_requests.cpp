// Launch requests carried out in a window: from the launch arguments at
// start, or from a second launch of the program handed to a window that is
// already open (which shows the path in a new tab).
#include "ui/explorer/launch_requests.h"
#include "core/fs/path_text.h"
#include "platform/core_os/item_status.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

std::optional<bool> path_is_folder(const std::string& path) {
    const std::optional<platform::ItemStatus> status = platform::followed_item_status(path);
    if (!status) return std::nullopt;
    return status->kind == core::FsItemKind::Folder;
}

LaunchRequest LaunchRequest::parse(std::string_view text) {
    constexpr std::string_view reveal = "reveal:";
    constexpr std::string_view open = "open:";
    if (text.size() > reveal.size() && text.starts_with(reveal) && text[reveal.size()] == '/') {
        return {Kind::Reveal, std::string(text.substr(reveal.size()))};
    }
    if (text.size() > open.size() && text.starts_with(open) && text[open.size()] == '/') {
        return {Kind::Open, std::string(text.substr(open.size()))};
    }
    return {Kind::Plain, std::string(text)};
}

std::string LaunchRequest::to_message() const {
    switch (kind) {
    case Kind::Reveal: return "reveal:" + path;
    case Kind::Open: return "open:" + path;
    case Kind::Plain: break;
    }
    return path;
}

std::optional<LaunchRequest> LaunchRequest::into_absolute() const {
    std::string absolute = core::absolute_path_text(path);
    if (!absolute.starts_with('/')) return std::nullopt; // empty, or the working folder unreadable
    return LaunchRequest{kind, std::move(absolute)};
}

void open_launch_request(ExplorerView& view, const LaunchRequest& request, ExplorerView::Cx& cx) {
    view.scroll_to_selection = true;
    view.dispatch({core::ScreenCommand::RevealPath{request.path}}, cx);
    if (request.kind == LaunchRequest::Kind::Open) apply_effect(view, {core::ScreenEffect::OpenFile{request.path}}, cx);
}

void apply_launch_request(ExplorerView& view, const LaunchRequest& request, ExplorerView::Cx& cx) {
    const std::optional<bool> folder = path_is_folder(request.path);
    if (!folder) return; // gone, or cannot be inspected: the window keeps its tabs
    view.dispatch({core::ScreenCommand::NewTab{}}, cx);
    if (request.kind != LaunchRequest::Kind::Plain) {
        open_launch_request(view, request, cx);
    } else if (*folder) {
        view.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{request.path}}}}, cx);
    } else {
        view.scroll_to_selection = true;
        view.dispatch({core::ScreenCommand::RevealPath{request.path}}, cx);
    }
}

} // namespace vorna::ui
