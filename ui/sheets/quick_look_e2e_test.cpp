// Quick Look of the kinds that have no picture of their own in the real
// program on a private X server: a video shows a frame made by the media
// tools, a PDF its first page drawn by the PDF library, and a file of a
// picture kind that cannot be drawn (a damaged PDF, a HEIC file with no
// maker) its icon with the name, size and date; none stays on "Preparing
// the preview.".
#include <gtest/gtest.h>

#include <fstream>

#include "core/text/size_format.h"
#include "platform/media/ffmpeg_commands.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

// A one-page PDF with a correct cross-reference table.
std::string one_page_pdf() {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
        "<< /Length 35 >>\nstream\n0 0 1 rg 20 20 120 80 re f\nendstream"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

class QuickLookOnX11 : public ExplorerOnX11 {
protected:
    std::string window;

    // Selects the row, opens Quick Look and waits for what it ends on; gives
    // the nodes of that frame and closes it again.
    std::vector<DumpNode> look_at(const std::string& name, const std::function<bool(const DumpNode&)>& shown) {
        click_node(window, [&](const DumpNode& n) { return n.role == "row" && n.label == name; });
        EXPECT_TRUE(find_node([&](const DumpNode& n) { return n.role == "row" && n.label == name && n.has_state("selected"); }))
            << name;
        EXPECT_TRUE(key("space"));
        std::vector<DumpNode> found;
        if (find_node(shown)) {
            found = latest_nodes();
            screenshot(std::uint32_t(std::stoul(window)), "quick-look-" + name + ".png");
        }
        EXPECT_TRUE(key("space"));
        EXPECT_TRUE(eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id.starts_with("quick-look"); });
        })) << "Space closes Quick Look after " << name;
        return found;
    }
};

TEST_F(QuickLookOnX11, AVideoAndAPdfShowAPictureAndKindsWithoutOneTheirIconNameSizeAndDate) {
    std::vector<std::string> make = platform::make_test_video_args(3, (start / "clip.mp4").string());
    make.insert(make.begin(), "/usr/bin/ffmpeg");
    ASSERT_EQ(run_child(make).exit_code, 0);
    std::ofstream(start / "page.pdf") << one_page_pdf();
    std::ofstream(start / "broken.pdf") << "%PDF-1.7\n1 0 obj garbage";
    std::ofstream(start / "photo.heic") << std::string(2048, 'h');

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    const auto picture = [](const DumpNode& n) { return n.element_id == "quick-look-picture"; };
    EXPECT_FALSE(look_at("clip.mp4", picture).empty()) << "a frame of the video\n" << output();
    EXPECT_FALSE(look_at("page.pdf", picture).empty()) << "the PDF's first page\n" << output();

    for (const std::string name : {"broken.pdf", "photo.heic"}) {
        // The facts come in one frame with the icon: name, size, then the date.
        const std::vector<DumpNode> nodes =
            look_at(name, [](const DumpNode& n) { return n.element_id == "quick-look-fact:2"; });
        ASSERT_FALSE(nodes.empty()) << name << "\n" << output();
        std::vector<std::string> facts;
        for (const DumpNode& n : nodes)
            if (n.element_id.starts_with("quick-look-fact:")) facts.push_back(n.label);
        ASSERT_EQ(facts.size(), 3u) << name;
        EXPECT_EQ(facts[0], name);
        EXPECT_EQ(facts[1], core::format_byte_size(core::UiLanguage::English, std::filesystem::file_size(start / name)));
        EXPECT_TRUE(std::ranges::none_of(nodes, [](const DumpNode& n) { return n.label == "Preparing the preview."; }));
    }
}

} // namespace
} // namespace vorna::ui
