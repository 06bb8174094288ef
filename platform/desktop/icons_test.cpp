#include "platform/desktop/icons.h"

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using vorna::testing::ScopedEnv;

class IconTest : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        env_.set("HOME", (temp / "home").string())
            .set("XDG_DATA_HOME", std::nullopt)
            .set("XDG_DATA_DIRS", (temp / "system").string());
    }
    std::string icon(const std::string& relative, bool svg = false) {
        return temp.write_file(relative, svg ? "<svg/>" : "\x89PNG " + relative).string();
    }
    std::optional<std::string> file_icon_path(std::string name, bool is_folder = false,
                                              std::string path = "/nowhere") {
        const auto found = file_icon(FileInfo{.path = std::move(path), .name = std::move(name), .is_folder = is_folder});
        if (!found) return std::nullopt;
        return found->bytes;
    }
    ScopedEnv env_;
};

TEST_F(IconTest, TheSearchOrderPicksTheFirstCandidate) {
    const auto hicolor = "system/icons/hicolor/";
    icon(std::string(hicolor) + "48x48/apps/viewer.png");
    const auto svg = icon(std::string(hicolor) + "scalable/apps/viewer.svg", true);
    EXPECT_EQ(find_icon_file("viewer"), svg);

    icon(std::string(hicolor) + "scalable/apps/mine.svg", true);
    const auto user = icon("home/.icons/hicolor/32x32/apps/mine.png");
    EXPECT_EQ(find_icon_file("mine"), user);
    const auto local = icon("home/.local/share/icons/Yaru/32x32/places/spot.png");
    icon(std::string(hicolor) + "scalable/apps/spot.svg", true);
    EXPECT_EQ(find_icon_file("spot"), local);
    EXPECT_EQ(find_icon_file("missing"), std::nullopt);

    const auto absolute = icon("elsewhere/logo.png");
    EXPECT_EQ(find_icon_file(absolute), absolute);
    EXPECT_EQ(find_icon_file((temp / "elsewhere/gone.png").string()), std::nullopt);
}

TEST_F(IconTest, OnlySvgAndPngFilesAreRead) {
    EXPECT_EQ(read_icon_image(icon("a/x.svg", true)), (IconImage{.bytes = "<svg/>", .is_svg = true}));
    EXPECT_FALSE(read_icon_image(icon("a/x.png"))->is_svg);
    for (const char* name : {"a/x.xpm", "a/x.PNG", "a/.png", "a/png"}) EXPECT_EQ(read_icon_image(icon(name)), std::nullopt) << name;
    EXPECT_EQ(read_icon_image((temp / "a/none.png").string()), std::nullopt);
}

TEST_F(IconTest, ApplicationsAndFilesGetTheirIcons) {
    const auto base = std::string("system/icons/hicolor/48x48/");
    const auto app = icon(base + "apps/viewer.png");
    EXPECT_EQ(application_icon(AppEntry{.icon = "viewer"})->bytes, "\x89PNG " + base + "apps/viewer.png");
    EXPECT_EQ(application_icon(AppEntry{}), std::nullopt);

    for (const char* generic : {"folder", "application-pdf", "video-x-generic", "image-x-generic", "audio-x-generic",
                                "text-x-generic"})
        icon(base + "mimetypes/" + generic + ".png");
    const auto generic = [&](const char* name) { return std::optional("\x89PNG " + base + "mimetypes/" + name + ".png"); };
    EXPECT_EQ(file_icon_path("Photos", true), generic("folder"));
    EXPECT_EQ(file_icon_path("paper.Pdf"), generic("application-pdf"));
    EXPECT_EQ(file_icon_path("HOLIDAY.MP4"), generic("video-x-generic"));
    EXPECT_EQ(file_icon_path("p.jpeg"), generic("image-x-generic"));
    EXPECT_EQ(file_icon_path("song.flac"), generic("audio-x-generic"));
    EXPECT_EQ(file_icon_path("README"), generic("text-x-generic"));
    EXPECT_EQ(file_icon_path("notes.docx"), generic("text-x-generic"));

    // A desktop file shows its own icon or none, never a generic one.
    const auto launcher = temp.write_file("launcher.desktop", "[Desktop Entry]\nIcon=viewer\n").string();
    EXPECT_EQ(file_icon_path("launcher.desktop", false, launcher), "\x89PNG " + base + "apps/viewer.png");
    const auto plain = temp.write_file("plain.desktop", "[Desktop Entry]\nName=x\n").string();
    EXPECT_EQ(file_icon_path("plain.desktop", false, plain), std::nullopt);
    EXPECT_EQ(file_icon_path("odd.desktop", true, temp.make_folder("odd.desktop").string()), std::nullopt);
}

} // namespace
} // namespace vorna::platform
