// Archives in the real program on a private X server, used as a user would:
// a double click on an archive extracts it beside itself, Browse Archive
// Contents in the context menu shows an encrypted archive once its password
// is typed, a folder of it entered by keys, Extract to Another Folder
// asks the desktop's file chooser where to, a damaged archive says why in
// the window's language, and names that are not UTF-8 come back from
// Compress and Extract as their bytes.
#include <gtest/gtest.h>

#include "testing/dbus_services.h"
#include "testing/explorer_on_x11.h"
#include "testing/fake_portal.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class ArchivesOnX11 : public ExplorerOnX11 {
  protected:
    void SetUp() override {
        ExplorerOnX11::SetUp();
        const fs::path tree = temp / "tree";
        fs::create_directories(tree / "docs");
        std::ofstream(tree / "docs" / "readme.txt") << "hello archive\n";
        std::ofstream(tree / "top.txt") << "top";
        pack(tree, {"zip", "-qr", (start / "a.zip").string(), "docs", "top.txt"});
        pack(tree, {"tar", "-cJf", (start / "b.tar.xz").string(), "docs", "top.txt"});
        pack(tree, {"7zz", "a", "-bd", "-pright", "-mhe=on", (start / "secret.7z").string(), "docs", "top.txt"});
    }
    static auto row_named(const std::string& name) {
        return [name](const DumpNode& n) { return n.role == "row" && n.label == name; };
    }
    bool shown(const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::any_of(latest_nodes(), match); });
    }
    bool gone(const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::none_of(latest_nodes(), match); });
    }
};

TEST_F(ArchivesOnX11, OpenedArchivesExtractBesideThemselvesAndAnEncryptedOneIsBrowsed) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(double_click_row(window, "a.zip")) << output();
    ASSERT_TRUE(eventually([&] { return fs::exists(start / "a" / "top.txt"); })) << output();
    // The run ends with its output selected, and the progress sheet gone.
    ASSERT_TRUE(shown([](const DumpNode& n) { return n.role == "row" && n.label == "a" && n.has_state("selected"); }))
        << output() << listed();
    ASSERT_TRUE(gone(id_is("dialog-scrim")));
    ASSERT_TRUE(double_click_row(window, "b.tar.xz")) << output();

    ASSERT_TRUE(eventually([&] { return fs::exists(start / "b" / "top.txt"); })) << output() << listed();
    EXPECT_EQ(read_text(start / "a" / "docs" / "readme.txt"), "hello archive\n");
    EXPECT_EQ(read_text(start / "b" / "docs" / "readme.txt"), "hello archive\n");
    EXPECT_EQ(read_text(start / "b" / "top.txt"), "top");
    ASSERT_TRUE(shown([](const DumpNode& n) { return n.role == "row" && n.label == "b" && n.has_state("selected"); }));
    ASSERT_TRUE(gone(id_is("dialog-scrim")));

    // Browse the encrypted archive from its context menu.
    const auto secret = find_node(row_named("secret.7z"));
    ASSERT_TRUE(secret) << output();
    ASSERT_TRUE(press_at(window, *secret, "3"));
    click_menu_item(window, "Browse Archive Contents");
    ASSERT_TRUE(shown(id_is("dialog-confirm"))) << "the password sheet asks: " << output() << listed();
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "right"}));
    EXPECT_TRUE(std::ranges::none_of(latest_nodes(), [](const DumpNode& n) {
        return n.label.find("right") != std::string::npos;
    })) << "the typed password is never shown";
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(shown(id_is("arc-row-docs"))) << output() << listed();
    ASSERT_TRUE(shown(id_is("arc-row-top.txt")));
    ASSERT_TRUE(key("Down"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(shown(id_is("arc-row-docs/readme.txt"))) << "the docs folder is shown: " << output();
    screenshot(*id, "archive-sheet.png");
    ASSERT_TRUE(shown(id_is("arc-crumb-0")));
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(gone(id_is("arc-list")));
    EXPECT_FALSE(fs::exists(start / "secret")) << "browsing extracts nothing";
}

struct DamagedArchiveCase {
    const char* language;
    const char* detail;
};

class DamagedArchiveOnX11 : public ArchivesOnX11, public ::testing::WithParamInterface<DamagedArchiveCase> {};

// A damaged archive opened in an English or a German window says why in that
// language, the reader's own reason included, and extracts nothing.
TEST_P(DamagedArchiveOnX11, ADamagedArchiveSaysWhyInTheWindowsLanguage) {
    const DamagedArchiveCase& c = GetParam();
    std::ofstream(start / "broken.zip") << "PK not a directory";
    RunningChild program = launch({start.string()}, {std::string("VORNA_LANG=") + c.language});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(double_click_row(window, "broken.zip")) << output();
    ASSERT_TRUE(shown([&](const DumpNode& n) { return n.element_id == "message-detail" && n.label == c.detail; }))
        << output() << listed();
    screenshot(*id, std::string("damaged-archive-") + c.language + ".png");
    EXPECT_FALSE(fs::exists(start / "broken"));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DamagedArchiveOnX11,
    ::testing::Values(DamagedArchiveCase{"en", "The archive could not be read. (ZIP central directory not found)"},
                      DamagedArchiveCase{"de", "Das Archiv konnte nicht gelesen werden. "
                                               "(ZIP-Zentralverzeichnis nicht gefunden)"}),
    [](const ::testing::TestParamInfo<DamagedArchiveCase>& info) { return std::string(info.param.language); });

// `tar -C dir -czf x.tgz .` names the folder's top "./": extracting it says
// nothing of unsafe paths.
TEST_F(ArchivesOnX11, ATarOfAFoldersDotExtractsWithoutAWarning) {
    pack(temp / "tree", {"tar", "-czf", (start / "dot.tgz").string(), "."});
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(double_click_row(window, "dot.tgz")) << output();
    ASSERT_TRUE(eventually([&] { return fs::exists(start / "dot" / "docs" / "readme.txt"); })) << output();
    ASSERT_TRUE(shown([](const DumpNode& n) { return n.role == "row" && n.label == "dot" && n.has_state("selected"); }))
        << output() << listed();
    EXPECT_TRUE(gone(id_is("dialog-scrim"))) << listed();
    EXPECT_TRUE(std::ranges::none_of(latest_nodes(), [](const DumpNode& n) {
        return n.label.find("unsafe") != std::string::npos;
    })) << listed();
    EXPECT_EQ(read_text(start / "dot" / "top.txt"), "top");
}

TEST_F(ArchivesOnX11, TwoFilesCompressedUnderATypedNameAndAMemberPreviewedFromAPrivateFolder) {
    std::ofstream(start / "x.txt") << "ex";
    std::ofstream(start / "y.txt") << "why";
    // The desktop's opener, first on the path, records what it is given.
    const fs::path bin = temp / "bin";
    fs::create_directories(bin);
    const fs::path record = temp / "opened.txt";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const fs::path runtime = temp / "runtime";
    fs::create_directories(runtime);
    RunningChild program = launch(
        {start.string()}, {"PATH=" + bin.string() + ":" + std::getenv("PATH"), "XDG_RUNTIME_DIR=" + runtime.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    const auto x = find_node(row_named("x.txt"));
    ASSERT_TRUE(x) << output();
    ASSERT_TRUE(press_at(window, *x, "1"));
    const auto y = find_node(row_named("y.txt"));
    ASSERT_TRUE(y);
    ASSERT_TRUE(xdotool({"keydown", "ctrl"}));
    ASSERT_TRUE(press_at(window, *y, "1"));
    ASSERT_TRUE(xdotool({"keyup", "ctrl"}));
    ASSERT_TRUE(shown([](const DumpNode& n) { return n.label == "x.txt" && n.has_state("selected"); }));
    ASSERT_TRUE(shown([](const DumpNode& n) { return n.label == "y.txt" && n.has_state("selected"); }));
    ASSERT_TRUE(press_at(window, *y, "3"));
    click_menu_item(window, "Compress Selection");
    ASSERT_TRUE(shown(id_is("dialog-confirm"))) << output();
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "bundle"}));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(eventually([&] { return fs::exists(start / "bundle.zip"); })) << output();
    EXPECT_EQ(run_child({"unzip", "-tq", (start / "bundle.zip").string()}).exit_code, 0);

    // Browse it and preview a member: the opener gets a file in a private folder.
    ASSERT_TRUE(shown([](const DumpNode& n) { return n.label == "bundle.zip" && n.has_state("selected"); }))
        << listed();
    const auto bundle = find_node(row_named("bundle.zip"));
    ASSERT_TRUE(bundle);
    ASSERT_TRUE(press_at(window, *bundle, "3"));
    click_menu_item(window, "Browse Archive Contents");
    ASSERT_TRUE(shown(id_is("arc-row-x.txt"))) << output();
    click_node(window, id_is("arc-row-x.txt"));
    ASSERT_TRUE(shown([](const DumpNode& n) { return n.element_id == "arc-row-x.txt" && n.has_state("selected"); }));
    click_node(window, id_is("arc-preview"));
    ASSERT_TRUE(eventually([&] { return fs::exists(record) && !read_text(record).empty(); })) << output();
    const fs::path previewed = read_text(record).substr(0, read_text(record).find('\n'));
    EXPECT_EQ(previewed.filename(), "x.txt");
    EXPECT_EQ(previewed.parent_path().parent_path(), runtime);
    EXPECT_EQ(fs::status(previewed.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(read_text(previewed), "ex");
}

// A folder whose names are not UTF-8, one of them ending in bytes that read
// like a ZIP64 locator, compressed in the window: the archive sheet lists it
// (its name repaired, as the folder shows it), and a double click extracts
// every name's bytes back, as bsdtar gives them.
TEST_F(ArchivesOnX11, NamesThatAreNotUtf8ComeBackFromCompressAndExtract) {
    const fs::path odd = start / "dir\xE9";
    fs::create_directories(odd);
    std::ofstream(odd / "caf\xE9.txt") << "e9";
    const std::string locator = std::string("zPK\x06\x07", 5) + "0123456789abcdef";
    std::ofstream(odd / locator) << "locator";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    const std::string repaired = "dir\uFFFD";
    const auto folder = find_node(row_named(repaired));
    ASSERT_TRUE(folder) << output() << listed();
    ASSERT_TRUE(press_at(window, *folder, "1"));
    ASSERT_TRUE(shown([&](const DumpNode& n) { return n.label == repaired && n.has_state("selected"); }));
    ASSERT_TRUE(press_at(window, *folder, "3"));
    click_menu_item(window, "Compress This Folder");
    ASSERT_TRUE(shown(id_is("dialog-confirm"))) << output();
    ASSERT_TRUE(key("ctrl+a"));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "odd"}));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(eventually([&] { return fs::exists(start / "odd.zip"); })) << output();
    const fs::path untarred = temp / "untarred";
    fs::create_directories(untarred);
    ASSERT_EQ(run_child({"bsdtar", "-xf", (start / "odd.zip").string(), "-C", untarred.string()}).exit_code, 0);
    EXPECT_EQ(read_text(untarred / "dir\xE9" / "caf\xE9.txt"), "e9");

    ASSERT_TRUE(shown([](const DumpNode& n) { return n.label == "odd.zip" && n.has_state("selected"); })) << listed();
    const auto archive = find_node(row_named("odd.zip"));
    ASSERT_TRUE(archive);
    ASSERT_TRUE(press_at(window, *archive, "3"));
    click_menu_item(window, "Browse Archive Contents");
    ASSERT_TRUE(shown([&](const DumpNode& n) { return n.element_id == "arc-row-dir%E9" && n.label == repaired; }))
        << "drawn repaired, its row named by its bytes" << output() << listed();
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(gone(id_is("arc-list")));

    ASSERT_TRUE(double_click_row(window, "odd.zip")) << output();
    ASSERT_TRUE(eventually([&] { return fs::exists(start / "odd" / "dir\xE9" / locator); })) << output() << listed();
    EXPECT_EQ(read_text(start / "odd" / "dir\xE9" / "caf\xE9.txt"), "e9");
    EXPECT_EQ(read_text(start / "odd" / "dir\xE9" / locator), "locator");
}

TEST_F(ArchivesOnX11, ExtractToAnotherFolderGoesWhereTheFileChooserAnswersAndNowhereWhenItIsCancelled) {
    vorna::testing::PrivateBuses buses;
    ASSERT_TRUE(buses.ok());
    vorna::testing::FakeFileChooser chooser;
    const fs::path picked = temp / "picked";
    fs::create_directories(picked);
    chooser.answer_next({1, {}});
    chooser.answer_next({0, {"file://" + picked.string()}});
    RunningChild program = launch({start.string()}, {"DBUS_SESSION_BUS_ADDRESS=" + buses.session().address()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    const auto extract_to = [&] {
        // The menu opened before must be gone from the dumps first: else its item, still in a dump a frame old,
        // is clicked where the new menu has not been drawn yet, and the click misses.
        ASSERT_TRUE(gone([](const DumpNode& n) { return n.role == "menuitem"; })) << output() << listed();
        const auto archive = find_node(row_named("a.zip"));
        ASSERT_TRUE(archive) << output();
        ASSERT_TRUE(press_at(window, *archive, "3"));
        click_menu_item(window, "Extract to Another Folder…");
    };
    extract_to();
    const std::vector<vorna::testing::FakeFileChooser::Call> asked = chooser.calls(1);
    ASSERT_EQ(asked.size(), 1u) << output();
    EXPECT_EQ(asked[0].method, "OpenFile");
    EXPECT_EQ(asked[0].option<std::string>("accept_label"), "Choose a Folder to Extract To");
    EXPECT_EQ(asked[0].option<bool>("directory"), true);
    EXPECT_EQ(asked[0].option<bool>("multiple"), false);
    // Cancelled: the next request is the proof that the first answer was taken and did nothing.
    extract_to();
    ASSERT_EQ(chooser.calls(2).size(), 2u) << output() << listed();
    ASSERT_TRUE(eventually([&] { return fs::exists(picked / "a" / "docs" / "readme.txt"); })) << output() << listed();
    EXPECT_EQ(read_text(picked / "a" / "top.txt"), "top");
    EXPECT_FALSE(fs::exists(start / "a")) << "nothing lands beside the archive";
    // The extraction's work folder goes once the job ends, which may be just after its files are in place.
    const auto in_picked = [&] {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(picked)) names.push_back(entry.path().filename());
        return names;
    };
    EXPECT_TRUE(eventually([&] { return in_picked() == std::vector<fs::path>{"a"}; }))
        << "one extraction, the answered one; the folder holds " << in_picked().size() << " entries";
}

} // namespace
} // namespace vorna::ui
