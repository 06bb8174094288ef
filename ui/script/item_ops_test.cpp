// The item steps and the item-state conditions on a real window over real
// files: permissions, folder colours, measured folder sizes, the File
// Shelf, the scenario's fake cloud service, links, the hidden mark and the
// Quick Look content.
#include "ui/script/item_ops.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/desktop/cloud_provider.h"
#include "test_support/patience.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/info_panel/info_panel_view.h"
#include "ui/script/item_state_checks.h"
#include "ui/script/script_trash.h"
#include "ui/script/timed_step_testing.h"
#include "ui/shelf/file_shelf.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

class ItemSteps : public script_testing::TimedStepTest {
  protected:
    void SetUp() override {
        temp.write_file("root/a.txt", "alpha");
        temp.write_file("root/sub/inner.txt", "12345");
        temp.write_file("root/sub/deeper/more.txt", "123");
        fs::create_symlink("a.txt", temp / "root/to-a");
        temp.write_file("outside/b.txt", "b");
        open();
    }
    void TearDown() override { platform::install_cloud_provider(std::make_shared<platform::UnavailableCloudProvider>()); }
    std::string path(std::string_view name) const { return root + "/" + std::string(name); }
    std::uint32_t mode_of(std::string_view name) const {
        struct stat info {};
        EXPECT_EQ(::lstat(path(name).c_str(), &info), 0);
        return info.st_mode & 07777;
    }
    // The item's status as the window holds it, a read asked for first.
    std::string cloud_status(std::string_view name) {
        std::string status;
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            const std::string item = path(name);
            v.info_panel.update(cx, [&](InfoPanelView& panel, InfoPanelView::Cx& panel_cx) {
                panel.refresh_cloud_status(item, panel_cx);
            });
            status = script_cloud_status_name(v, cx.app(), item);
        });
        return status;
    }
    template <class P>
    bool run_until(P done) {
        const auto limit = std::chrono::steady_clock::now() + vorna::testing::event_patience;
        while (std::chrono::steady_clock::now() < limit) {
            h.t.advance_clock(tick);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }
};

TEST_F(ItemSteps, APermissionClassOfTheSelectedItemTakesItsLevel) {
    EXPECT_EQ(run(R"({"op": "set_permission", "class": "owner", "access": "read_only"})"), StepOutcome::done("Owner ReadOnly"))
        << "nothing selected: nothing changes";
    ::chmod(path("a.txt").c_str(), 04666);
    ::chmod(path("sub").c_str(), 0755);
    const struct {
        std::string_view item;
        std::string_view step;
        std::string_view detail;
        std::uint32_t mode;
    } cases[] = {
        {"a.txt", R"("class": "owner", "access": "read_only")", "Owner ReadOnly", 04466},
        {"a.txt", R"("class": "others", "access": "none")", "Others None", 04460},
        {"a.txt", R"("class": "group", "access": "read_write")", "Group ReadWrite", 04460},
        {"sub", R"("class": "group", "access": "none")", "Group None", 0705},
        {"sub", R"("class": "group", "access": "read_only")", "Group ReadOnly", 0755},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(run(R"({"op": "select", "name": ")" + std::string(c.item) + R"("})").ok());
        EXPECT_EQ(run(R"({"op": "set_permission", )" + std::string(c.step) + "}"), StepOutcome::done(std::string(c.detail)))
            << c.step;
        EXPECT_EQ(mode_of(c.item), c.mode) << c.item << " " << c.step;
    }
    for (std::string_view bad : {R"("class": "Owner", "access": "none")", R"("class": "owner")", R"("access": "none")"}) {
        EXPECT_EQ(run(R"({"op": "set_permission", )" + std::string(bad) + "}"),
                  StepOutcome::failed("class 또는 access가 올바르지 않습니다"))
            << bad;
    }
    EXPECT_EQ(expect(R"("mode": {"path": "$ROOT/sub", "value": "755"})"), StepOutcome::done("mode " + path("sub") + " 755"));
    EXPECT_EQ(expect(R"("mode": {"path": "$ROOT/a.txt", "value": "0460"})"),
              StepOutcome::failed(path("a.txt") + " 권한 460 != 0460"));
    EXPECT_EQ(expect(R"("mode": {"path": "$ROOT/none", "value": "644"})"), StepOutcome::failed("권한을 읽지 못했습니다"));
    EXPECT_EQ(expect(R"("mode": {"value": "644"})"), StepOutcome::failed("mode.path가 없습니다"));
}

TEST_F(ItemSteps, TheSelectedFolderIsColouredAndTheColourIsChecked) {
    EXPECT_EQ(run(R"({"op": "folder_color", "color": "red"})"), StepOutcome::failed("선택한 폴더가 없습니다"));
    ASSERT_TRUE(run(R"({"op": "select", "name": "sub"})").ok());
    EXPECT_EQ(run(R"({"op": "folder_color", "color": "Red"})"), StepOutcome::failed("모르는 색 Red"));
    EXPECT_EQ(run(R"({"op": "folder_color", "color": "red"})"), StepOutcome::done(path("sub")));
    EXPECT_EQ(expect(R"("folder_color": {"path": "$ROOT/sub", "color": "red"})"),
              StepOutcome::done("folder_color " + path("sub") + " Some(Red)"));
    EXPECT_EQ(expect(R"("folder_color": {"path": "$ROOT/sub", "color": "default"})"),
              StepOutcome::failed(path("sub") + " 폴더 색 Some(Red) != None"));
    EXPECT_EQ(run(R"({"op": "folder_color", "color": "default"})"), StepOutcome::done(path("sub")));
    EXPECT_EQ(expect(R"("folder_color": {"path": "$ROOT/sub", "color": "default"})"),
              StepOutcome::done("folder_color " + path("sub") + " None"));
    EXPECT_EQ(expect(R"("folder_color": {"path": "$ROOT/sub", "color": "Red"})"), StepOutcome::failed("모르는 색 Red"));
    EXPECT_EQ(expect(R"("folder_color": {"color": "red"})"), StepOutcome::failed("folder_color.path가 없습니다"));
}

TEST_F(ItemSteps, AMeasuredFolderHasItsSizeOnceTheCountIsIn) {
    EXPECT_EQ(expect(R"("folder_size": {"name": "sub", "bytes": 8})"), StepOutcome::failed("폴더 크기를 아직 모릅니다"));
    EXPECT_EQ(expect(R"("folder_size": {"name": "sub", "bytes": -1})"), StepOutcome::failed("folder_size.bytes가 없습니다"));
    EXPECT_EQ(expect(R"("folder_size": {"name": "none", "bytes": 1})"), StepOutcome::failed("목록에 none이(가) 없습니다"));
    EXPECT_EQ(run(R"({"op": "measure_folder", "name": "sub"})"), StepOutcome::done("sub"));
    ASSERT_TRUE(run_until([&] { return expect(R"("folder_size": {"name": "sub", "bytes": 8})").ok(); }));
    EXPECT_EQ(expect(R"("folder_size": {"name": "sub", "bytes": 9})"), StepOutcome::failed("sub 크기 8(완료 true) != 9"));
    EXPECT_EQ(run(R"({"op": "wait_folder_size", "name": "sub", "timeout_ms": 0})"),
              StepOutcome::done("sub 8바이트 완료=true 0ms"));
    EXPECT_EQ(run(R"({"op": "measure_folder", "name": "none"})"), StepOutcome::failed("목록에 none이(가) 없습니다"));

    // A count that runs has measured nothing yet; one cut at its limits has.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) {
        const core::Entry sub = *find_entry_by_name(v, "sub");
        *v.folder_sizes = FolderSizeCache{};
        ASSERT_TRUE(v.folder_sizes->begin(folder_size_key(sub.path, sub.modified)));
    });
    EXPECT_EQ(run(R"({"op": "wait_folder_size", "name": "sub", "timeout_ms": 0})"),
              StepOutcome::failed("sub 폴더 크기 측정이 끝나지 않았습니다"));
    EXPECT_EQ(expect(R"("folder_size": {"name": "sub", "bytes": 8})"), StepOutcome::failed("폴더 크기를 아직 모릅니다"));
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) {
        const core::Entry sub = *find_entry_by_name(v, "sub");
        v.folder_sizes->finish(folder_size_key(sub.path, sub.modified),
                               core::SizeSummary{.total_bytes = 3, .complete = false});
    });
    EXPECT_EQ(run(R"({"op": "wait_folder_size", "name": "sub", "timeout_ms": 0})"),
              StepOutcome::done("sub 3바이트 완료=false 0ms"));
    EXPECT_EQ(expect(R"("folder_size": {"name": "sub", "bytes": 3})"), StepOutcome::failed("sub 크기 3(완료 false) != 3"));
}

TEST_F(ItemSteps, ShelfItemsArePickedCopiedAndRemoved) {
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) {
        change_shelf(v, [&](std::vector<std::string>& files) {
            files = {path("a.txt"), (temp / "outside/b.txt").string()};
        });
    });
    EXPECT_EQ(expect(R"("shelf": {"has": ["a.txt", "b.txt"], "lacks": ["c.txt"]})"), StepOutcome::done("shelf"));
    EXPECT_EQ(expect(R"("shelf": {"has": ["$ROOT/a.txt"]})"),
              StepOutcome::failed(R"(보관함 ["a.txt", "b.txt"]에 )" + path("a.txt") + " 없음"));
    EXPECT_EQ(expect(R"("shelf": {"lacks": ["b.txt"]})"),
              StepOutcome::failed(R"(보관함 ["a.txt", "b.txt"]에 b.txt이(가) 있으면 안 됨)"));
    EXPECT_EQ(run(R"({"op": "shelf_transfer"})"), StepOutcome::failed("옮길 보관함 항목이 없거나 대상 폴더가 없습니다"));
    EXPECT_EQ(run(R"({"op": "shelf_pick", "names": ["b.txt", "c.txt"]})"), StepOutcome::failed("보관함에 c.txt이(가) 없습니다"));
    EXPECT_EQ(run(R"({"op": "navigate", "path": "$ROOT/sub"})").state, StepOutcome::State::done);
    EXPECT_EQ(run(R"({"op": "shelf_transfer", "mode": "move"})"),
              StepOutcome::failed((temp / "outside/b.txt").string() + "은(는) 시나리오 폴더 밖입니다"))
        << "a move would take it away from outside the root";
    EXPECT_EQ(run(R"({"op": "shelf_transfer", "mode": "MOVE"})"), StepOutcome::done("MOVE"));
    ASSERT_TRUE(run_until([&] { return fs::exists(temp / "root/sub/b.txt"); }));
    EXPECT_TRUE(fs::exists(temp / "outside/b.txt")) << "only the exact \"move\" moves";
    EXPECT_EQ(run(R"({"op": "shelf_pick", "names": "a.txt"})"), StepOutcome::done(R"(["a.txt"])"));
    EXPECT_EQ(run(R"({"op": "shelf_remove"})"), StepOutcome::done());
    EXPECT_EQ(expect(R"("shelf": {"lacks": ["a.txt", "b.txt"]})"), StepOutcome::done("shelf"));
}

TEST_F(ItemSteps, TheFakeCloudMarksListedItemsAndDownloadsAnOnlineOnlyOne) {
    EXPECT_EQ(run(R"({"op": "cloud_fake", "offline": ["a.txt"], "local": ["sub", "none"]})"),
              StepOutcome::failed("목록에 none이(가) 없습니다"));
    EXPECT_EQ(run(R"({"op": "cloud_fake", "offline": ["a.txt"], "local": ["sub"]})"), StepOutcome::done("iCloud 시험 항목 2개"));
    // The statuses are read in the background; once they are in, the waits end at their first look.
    ASSERT_TRUE(run_until([&] { return cloud_status("a.txt") == "offline" && cloud_status("sub") == "local"; }));
    EXPECT_EQ(run(R"({"op": "wait_cloud", "name": "a.txt", "state": "offline"})"), StepOutcome::done("a.txt offline 0ms"));
    EXPECT_EQ(run(R"({"op": "wait_cloud", "name": "sub", "state": "local"})"), StepOutcome::done("sub local 0ms"));
    EXPECT_EQ(expect(R"("cloud": {"name": "a.txt", "state": "offline", "button": null})").state, StepOutcome::State::failed)
        << "an online-only item offers its download";
    EXPECT_EQ(expect(R"("cloud": {"name": "to-a", "state": "none", "button": null})"), StepOutcome::done("cloud to-a"))
        << "no cloud status: no labels";
    EXPECT_EQ(expect(R"("cloud": {"name": "to-a", "pill": "x"})"), StepOutcome::failed(R"(to-a 상태 문구 None != "x")"));
    EXPECT_EQ(run(R"({"op": "cloud_download", "name": "sub"})"),
              StepOutcome::failed("sub은(는) 내려받을 수 있는 온라인 전용 항목이 아닙니다"));
    EXPECT_EQ(run(R"({"op": "cloud_download", "name": "a.txt"})"), StepOutcome::done("a.txt"));
    ASSERT_TRUE(run_until([&] { return cloud_status("a.txt") == "local"; }));
    EXPECT_EQ(run(R"({"op": "wait_cloud", "name": "a.txt", "state": "local"})"), StepOutcome::done("a.txt local 0ms"));
    EXPECT_EQ(expect(R"("cloud": {"name": "a.txt", "state": "local", "button": null})"), StepOutcome::done("cloud a.txt"));
    EXPECT_EQ(run_timed(R"({"op": "wait_cloud", "name": "a.txt", "state": "offline", "timeout_ms": 300})"),
              StepOutcome::failed("a.txt iCloud 상태 local != offline"));
    EXPECT_EQ(run(R"({"op": "wait_cloud", "name": "A.TXT", "state": "local"})"), StepOutcome::failed("목록에 A.TXT이(가) 없습니다"));
    EXPECT_EQ(run(R"({"op": "wait_cloud", "name": "a.txt"})"), StepOutcome::failed("state가 없습니다"));
}

TEST_F(ItemSteps, LinksTheHiddenMarkAndQuickLookAreChecked) {
    EXPECT_EQ(expect(R"("link_target": {"path": "$ROOT/to-a", "target": "a.txt"})"),
              StepOutcome::done("link_target " + path("to-a")));
    EXPECT_EQ(expect(R"("link_target": {"path": "$ROOT/to-a", "target": "b.txt"})"),
              StepOutcome::failed(path("to-a") + " 링크 대상 a.txt != b.txt"));
    const StepOutcome not_link = expect(R"("link_target": {"path": "$ROOT/a.txt", "target": "x"})");
    EXPECT_TRUE(not_link.text.starts_with(path("a.txt") + ": ")) << not_link.text;
    EXPECT_EQ(expect(R"("hidden_flag": {"path": "$ROOT/a.txt", "value": false})"),
              StepOutcome::done("hidden_flag " + path("a.txt") + " false"));
    EXPECT_EQ(expect(R"("hidden_flag": {"path": "$ROOT/a.txt", "value": true})"),
              StepOutcome::failed(path("a.txt") + " 숨김 false != true"));
    EXPECT_EQ(expect(R"("hidden_flag": {"path": "$ROOT/a.txt"})"), StepOutcome::failed("hidden_flag.value가 없습니다"));

    EXPECT_EQ(expect(R"("quick_look": true, "folder_size": {"name": "sub", "bytes": 1})"),
              StepOutcome::failed("빠른 보기 내용이 없습니다"))
        << "the order of the checks";
    ASSERT_TRUE(run(R"({"op": "select", "name": "sub"})").ok());
    ASSERT_TRUE(run(R"({"op": "command", "command": "preview"})").ok());
    ASSERT_TRUE(run_until([&] { return expect(R"("quick_look": true)").ok(); }));
    EXPECT_EQ(expect(R"("quick_look": {"kind": "folder", "contains": "deeper\ninner.txt"})"),
              StepOutcome::done("quick_look folder"));
    EXPECT_EQ(expect(R"("quick_look": {"kind": "text"})"), StepOutcome::failed("빠른 보기 종류 folder != text (deeper\ninner.txt)"));
    EXPECT_EQ(expect(R"("quick_look": {"contains": "zzz"})"),
              StepOutcome::failed(R"(빠른 보기 내용 "deeper\ninner.txt"에 "zzz" 없음)"));
}

TEST_F(ItemSteps, MkdirRegistersTheFoldersItMadeOnce) {
    EXPECT_EQ(run(R"({"op": "mkdir", "path": "$ROOT/x/y/z"})"), StepOutcome::done(path("x/y/z")));
    EXPECT_EQ(read().script_run->script_made_folders.size(), 3u);
    EXPECT_EQ(run(R"({"op": "mkdir", "path": "$ROOT/x/y"})"), StepOutcome::done(path("x/y")));
    EXPECT_EQ(run(R"({"op": "mkdir", "path": "$ROOT/sub"})"), StepOutcome::done(path("sub")));
    EXPECT_EQ(read().script_run->script_made_folders.size(), 3u) << "folders that were there are never added";
    struct stat info {};
    ASSERT_EQ(::stat(path("x").c_str(), &info), 0);
    EXPECT_EQ(read().script_run->script_made_folders.front(), (core::FileIdentity{info.st_dev, info.st_ino})) << "outermost first";
}

} // namespace
} // namespace vorna::ui
