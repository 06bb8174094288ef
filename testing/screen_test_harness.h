// For tests: a window around a screen state. It runs commands the way the
// explorer window does (update, then sync_views), keeps the listing requests
// it is asked for, and answers them from an in-memory folder tree whenever a
// test delivers them, in any order, so stale answers can be sent on purpose.
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/screen/screen.h"

namespace vorna::core::screen_testing {

inline Location folder(std::string path) { return Location{Location::Folder{std::move(path)}}; }

inline Entry file(std::string_view path, std::optional<std::uint64_t> size = std::nullopt) {
    Entry entry = Entry::make(path, true);
    entry.size = size;
    return entry;
}

inline Entry dir(std::string_view path) { return Entry::make(path, false); }

inline std::string describe(const Location& location) {
    switch (location.place.index()) {
    case 0:
        return std::get<Location::Folder>(location.place).path;
    case 1:
        return "Recent";
    case 2:
        return "Shared";
    case 3:
        return "Trash";
    default:
        return "tag:" + std::get<Location::Tag>(location.place).name;
    }
}

// One short line per effect, so scripts can list the expected effects as text.
inline std::string describe(const ScreenEffect& effect) {
    struct Describe {
        std::string operator()(const ScreenEffect::LoadListing& e) const {
            return fmt::format("load {} tab{} #{}", describe(e.location), e.tab_id, e.token);
        }
        std::string operator()(const ScreenEffect::LoadChildren& e) const {
            return fmt::format("children {} tab{}", e.folder, e.tab_id);
        }
        std::string operator()(const ScreenEffect::OpenFile& e) const { return "open " + e.path; }
        std::string operator()(const FileOperation& e) const {
            static constexpr const char* kinds[] = {"copy", "move", "duplicate", "rename", "trash", "trash-recorded"};
            std::string text = fmt::format("{} [{}]", kinds[static_cast<int>(e.kind)], fmt::join(e.items, ","));
            if (!e.destination.empty()) text += fmt::format(" -> {} conflict {}", e.destination, static_cast<int>(e.conflict));
            if (!e.names.empty()) text += fmt::format(" as [{}]", fmt::join(e.names, ","));
            return text;
        }
        std::string operator()(const ScreenEffect::Undo&) const { return "undo"; }
        std::string operator()(const ScreenEffect::SetSystemClipboard& e) const {
            return fmt::format("clipboard {} [{}]", e.cut ? "cut" : "copy", fmt::join(e.paths, ","));
        }
        std::string operator()(const ScreenEffect::ConfirmDeletePermanently& e) const {
            return fmt::format("confirm-delete [{}]", fmt::join(e.paths, ","));
        }
        std::string operator()(const ScreenEffect::PersistWorkspace&) const { return "save-workspace"; }
        std::string operator()(const ScreenEffect::PersistViewState&) const { return "save-view-state"; }
        std::string operator()(const ScreenEffect::CloseWindow&) const { return "close-window"; }
    };
    return std::visit(Describe{}, effect.value);
}

inline std::vector<std::string> describe(const ScreenEffects& effects) {
    std::vector<std::string> lines;
    for (const ScreenEffect& effect : effects) lines.push_back(describe(effect));
    return lines;
}

class FakeWindow {
public:
    // Place (a folder path, "Trash", "Recent", ...) -> its entries; a place
    // missing here cannot be listed.
    std::map<std::string, std::vector<Entry>> disk;
    Screen screen;
    ScreenEffects initial; // the effects of Screen::make
    std::vector<ScreenEffect::LoadListing> pending_listings;
    std::vector<ScreenEffect::LoadChildren> pending_children;

    explicit FakeWindow(std::map<std::string, std::vector<Entry>> folders, ExplorerWorkspace workspace,
                        ViewState view_state = {}, std::optional<std::string> home = std::nullopt)
        : disk(std::move(folders)) {
        auto [made, effects] = Screen::make(std::move(workspace), std::move(view_state), std::move(home));
        screen = std::move(made);
        initial = effects;
        keep_requests(effects);
    }

    // Runs one command as the window does and keeps its listing requests.
    ScreenEffects send(ScreenCommand command) {
        ScreenEffects effects = screen.update(std::move(command));
        screen.sync_views();
        keep_requests(effects);
        return effects;
    }

    // The answer the background task would send for a request.
    ScreenCommand answer(const ScreenEffect::LoadListing& request) const {
        const auto found = disk.find(describe(request.location));
        if (found == disk.end()) return {ScreenCommand::ListingFailed{"gone", request.tab_id, request.token}};
        return {ScreenCommand::ListingLoaded{found->second, {}, request.tab_id, request.token}};
    }

    // Answers the listing request at `index` of those still pending.
    ScreenEffects deliver(std::size_t index) {
        const ScreenEffect::LoadListing request = pending_listings.at(index);
        pending_listings.erase(pending_listings.begin() + static_cast<std::ptrdiff_t>(index));
        return send(answer(request));
    }

    // Answers every pending request, oldest first, until none is left.
    void deliver_all() {
        while (!pending_listings.empty()) deliver(0);
        while (!pending_children.empty()) {
            const ScreenEffect::LoadChildren request = pending_children.front();
            pending_children.erase(pending_children.begin());
            const auto found = disk.find(request.folder);
            send({ScreenCommand::ChildrenLoaded{request.folder,
                                                found == disk.end() ? std::vector<Entry>{} : found->second,
                                                request.tab_id}});
        }
    }

    // Runs a command and lets every listing it started arrive.
    ScreenEffects settle(ScreenCommand command) {
        ScreenEffects effects = send(std::move(command));
        deliver_all();
        return effects;
    }

    const TabView& focused_view() { return screen.active_view_mut(); }
    PaneSnapshot focused_pane() const {
        ScreenSnapshot snapshot = screen.pane_snapshots();
        return snapshot.panes.at(screen.workspace.active_pane);
    }

private:
    void keep_requests(const ScreenEffects& effects) {
        for (const ScreenEffect& effect : effects) {
            if (const auto* listing = std::get_if<ScreenEffect::LoadListing>(&effect.value)) {
                pending_listings.push_back(*listing);
            } else if (const auto* children = std::get_if<ScreenEffect::LoadChildren>(&effect.value)) {
                pending_children.push_back(*children);
            }
        }
    }
};

// A home folder with two files of known size, a folder and a hidden file,
// plus a few folders to go to.
inline std::map<std::string, std::vector<Entry>> sample_disk() {
    return {
        {"/home/u", {file("/home/u/a.txt", 100), file("/home/u/b.txt", 250), dir("/home/u/docs"),
                     file("/home/u/.hidden", 5)}},
        {"/home/u/docs", {file("/home/u/docs/c.md", 7), dir("/home/u/docs/sub")}},
        {"/home", {dir("/home/u")}},
        {"/", {dir("/home")}},
        {"/tmp", {file("/tmp/t.log", 1)}},
    };
}

} // namespace vorna::core::screen_testing
