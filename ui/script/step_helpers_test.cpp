#include "ui/script/step_helpers.h"

#include <gtest/gtest.h>

namespace vorna::ui {
namespace {

SidebarVolumes volumes(std::vector<std::string> paths, std::set<std::string> ejectable) {
    SidebarVolumes out;
    for (std::string& path : paths)
        out.volumes.push_back({.name = path, .path = std::move(path), .kind = "drive"});
    out.ejectable = std::move(ejectable);
    return out;
}

TEST(NoEjectOnRootVolume, JudgesTheFirstRowWithTheSystemVolumesKey) {
    struct Case {
        bool read;
        SidebarVolumes rows;
        std::expected<std::string, std::string> result;
    };
    using U = std::unexpected<std::string>;
    const Case cases[] = {
        {false, volumes({"/"}, {}), U("볼륨 목록을 아직 읽지 않았습니다(wait_volumes 뒤에 확인)")},
        {true, volumes({"/"}, {}), "no_eject_on_root_volume / (꺼내기 단추 0개)"},
        {true, volumes({"/", "/media/usb", "/media/sd"}, {"/media/usb", "/media/sd"}),
         "no_eject_on_root_volume / (꺼내기 단추 2개)"},
        {true, volumes({"/", "/"}, {}), "no_eject_on_root_volume / (꺼내기 단추 0개)"},
        {true, volumes({"/"}, {"/"}), U("시스템 볼륨 /에 꺼내기 단추가 있음")},
        {true, volumes({"/media/usb", "/mnt"}, {"/media/usb"}),
         U("사이드바에 시스템 볼륨 / 줄이 없음: [(\"/media/usb\", true), (\"/mnt\", false)]")},
        {true, volumes({}, {}), U("사이드바에 시스템 볼륨 / 줄이 없음: []")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_no_eject_on_root_volume(c.read, "/", c.rows), c.result)
            << (c.result ? *c.result : c.result.error());
    }
    EXPECT_EQ(check_no_eject_on_root_volume(true, "/mnt/sys/", volumes({"/media/usb", "/mnt/sys"}, {"/media/usb"})),
              "no_eject_on_root_volume /mnt/sys/ (꺼내기 단추 1개)")
        << "matched by the comparison key, reported as passed";
}

} // namespace
} // namespace vorna::ui
