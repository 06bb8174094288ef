// Launch requests carried out in a window: from the launch arguments at
// start, or from a second launch of the program handed to a window that is
// already open (which shows the path in a new tab).
#include <sys/stat.h>

#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

namespace {

std::optional<bool> is_folder(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return S_ISDIR(info.st_mode);
}

} // namespace

void ExplorerView::open_launch_request(const LaunchRequest& request, Cx& cx) {
    scroll_to_selection = true;
    dispatch({core::ScreenCommand::RevealPath{request.path}}, cx);
    if (request.kind == LaunchRequest::Kind::Open) apply_effect({core::ScreenEffect::OpenFile{request.path}}, cx);
}

void ExplorerView::apply_launch_request(const LaunchRequest& request, Cx& cx) {
    const std::optional<bool> folder = is_folder(request.path);
    if (!folder) return; // gone, or cannot be inspected: the window keeps its tabs
    dispatch({core::ScreenCommand::NewTab{}}, cx);
    if (request.kind != LaunchRequest::Kind::Plain) {
        open_launch_request(request, cx);
    } else if (*folder) {
        dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{request.path}}}}, cx);
    } else {
        scroll_to_selection = true;
        dispatch({core::ScreenCommand::RevealPath{request.path}}, cx);
    }
}

} // namespace vorna::ui
