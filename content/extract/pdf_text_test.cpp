#include "content/extract/pdf_text.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "content/pdf_module_location.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using testing::TempFolderTest;

// One page per text, drawn with a CJK-capable font so the Korean words are
// embedded with their character map.
void draw_pdf(const std::filesystem::path& path, const std::vector<std::string>& pages) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 400, 200);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Noto Sans CJK KR", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 18);
    for (const auto& text : pages) {
        cairo_move_to(cr, 20, 60);
        cairo_show_text(cr, text.c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// Drawn in a forked child: the font caches Cairo keeps for the life of a
// process stay out of this one.
void write_pdf(const std::filesystem::path& path, const std::vector<std::string>& pages) {
    ASSERT_TRUE(vorna::testing::ends_well_in_forked_child([&] {
        draw_pdf(path, pages);
        return true;
    }));
}

class PdfText : public TempFolderTest {
  protected:
    std::optional<std::string> extract(const std::filesystem::path& path) {
        return extract_pdf_text(base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
    }
};

TEST_F(PdfText, PagesInOrderKoreanAndLatin) {
    write_pdf(temp / "two.pdf", {"첫 페이지 hello", "second 두번째"});
    const auto text = extract(temp / "two.pdf");
    ASSERT_TRUE(text);
    const auto first = text->find("첫 페이지 hello");
    const auto second = text->find("second 두번째");
    EXPECT_NE(first, std::string::npos) << *text;
    EXPECT_NE(second, std::string::npos) << *text;
    EXPECT_LT(first, second);
}

TEST_F(PdfText, EmptyPasswordEncryptionIsOpenedAndAUserPasswordIsNot) {
    write_pdf(temp / "plain.pdf", {"secret words"});
    const auto open_run = vorna::testing::run_child(
        {"qpdf", "--encrypt", "", "owner", "256", "--", (temp / "plain.pdf").string(), (temp / "open.pdf").string()});
    ASSERT_EQ(open_run.exit_code, 0) << open_run.err;
    const auto locked_run = vorna::testing::run_child({"qpdf", "--encrypt", "user", "owner", "256", "--",
                                                       (temp / "plain.pdf").string(), (temp / "locked.pdf").string()});
    ASSERT_EQ(locked_run.exit_code, 0) << locked_run.err;
    const auto text = extract(temp / "open.pdf");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("secret words"), std::string::npos);
    EXPECT_EQ(extract(temp / "locked.pdf"), std::nullopt);
}

TEST_F(PdfText, OversizedDamagedAndBlankGiveNothing) {
    const auto huge = temp.write_file("huge.pdf", "%PDF-1.4\n");
    ASSERT_EQ(::truncate(huge.c_str(), 64 * 1024 * 1024 + 1), 0);
    EXPECT_EQ(extract(huge), std::nullopt);
    EXPECT_EQ(extract(temp.write_file("bad.pdf", "%PDF-1.7\n1 0 obj garbage")), std::nullopt);
    write_pdf(temp / "blank.pdf", {" "});
    EXPECT_EQ(extract(temp / "blank.pdf"), std::nullopt);
}

TEST_F(PdfText, FirstPageIsDrawnToTheAskedSizeOnWhite) {
    write_pdf(temp / "page.pdf", {"첫 페이지 hello"});
    const auto open = [](const std::filesystem::path& path) { return base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); };
    // The page is 400 by 200 points: half the asked size high.
    const std::size_t w = 300, h = 150;
    const auto picture = pdf_first_page_picture(open(temp / "page.pdf"), w);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, w);
    EXPECT_EQ(picture->height, h);
    ASSERT_EQ(picture->pixels.size(), w * h * 4);
    // Blue, green, red, alpha: the corners white and opaque, the text dark.
    for (const std::size_t corner : {std::size_t(0), w - 1, (h - 1) * w, h * w - 1})
        EXPECT_EQ(std::vector<std::uint8_t>(picture->pixels.begin() + corner * 4, picture->pixels.begin() + corner * 4 + 4),
                  (std::vector<std::uint8_t>{255, 255, 255, 255}))
            << corner;
    int dark = 0;
    for (std::size_t i = 0; i < picture->pixels.size(); i += 4) dark += picture->pixels[i + 1] < 128;
    EXPECT_GT(dark, 100);
    EXPECT_EQ(pdf_first_page_picture(open(temp.write_file("bad.pdf", "%PDF-1.7\n1 0 obj garbage")), 96), std::nullopt);
}

// The reader module is opened at the first PDF; what cannot serve as it is told apart.
TEST(PdfModule, OpensTheBuiltModuleAndSaysWhyOthersCannotServe) {
    const auto& module = pdf_module();
    ASSERT_TRUE(module) << module.error();
    EXPECT_NE(module->text, nullptr);
    const std::string zlib = std::filesystem::canonical("/lib/x86_64-linux-gnu/libz.so.1").string();
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/nonexistent/libvorna-pdf.so", "cannot open /nonexistent: "},
        {zlib, zlib + " is not the PDF reader module"},
    };
    for (const auto& c : cases) {
        const auto opened = open_pdf_module(c.path);
        ASSERT_FALSE(opened) << c.path;
        EXPECT_TRUE(opened.error().starts_with(c.message)) << opened.error();
    }
}

using PdfModuleFile = TempFolderTest;

// Code is taken only from a module file and folder that no other user could
// have put there or changed; a link is not followed to one.
TEST_F(PdfModuleFile, OneThatOthersCouldReplaceIsRefused) {
    const auto place = [&](const std::string& folder, ::mode_t folder_mode, ::mode_t file_mode) {
        const std::filesystem::path at = temp.make_folder(folder) / "libvorna-pdf.so";
        std::filesystem::copy_file(VORNA_PDF_MODULE_BUILT, at);
        EXPECT_EQ(::chmod(at.c_str(), file_mode), 0);
        EXPECT_EQ(::chmod(at.parent_path().c_str(), folder_mode), 0);
        return at.string();
    };
    const std::string good = place("good", 0755, 0644);
    const std::string link = temp.make_folder("link") / "libvorna-pdf.so";
    std::filesystem::create_symlink(good, link);
    struct Case {
        std::string path;
        std::string refusal; // empty: accepted
    };
    std::vector<Case> cases = {
        {good, ""},
        {VORNA_PDF_MODULE_BUILT, ""},
        {place("open_file", 0755, 0666), (temp / "open_file/libvorna-pdf.so").string() + " may be written by other users"},
        {place("group_file", 0755, 0664), (temp / "group_file/libvorna-pdf.so").string() + " may be written by other users"},
        {place("open_folder", 0777, 0644), (temp / "open_folder").string() + " may be written by other users"},
        {link, link + " is a symbolic link"},
    };
    // Only root can give a file away to test a stranger's module.
    if (::geteuid() == 0) {
        const std::string stranger = place("stranger", 0755, 0644);
        EXPECT_EQ(::chown(stranger.c_str(), 65534, 65534), 0);
        cases.push_back({stranger, stranger + " belongs to user 65534, neither root nor this user"});
    }
    for (const auto& c : cases) {
        const auto opened = open_pdf_module(c.path);
        if (c.refusal.empty()) {
            ASSERT_TRUE(opened) << c.path << ": " << opened.error();
            EXPECT_NE(opened->first_page, nullptr);
        } else {
            ASSERT_FALSE(opened) << c.path;
            EXPECT_EQ(opened.error(), c.refusal);
        }
    }
}

} // namespace
} // namespace vorna::content
