// Member names in the real program on a private X server, in a window the
// size of a small laptop's, used as a person would: archives of every kind
// the program reads itself whose names are not UTF-8 are browsed (the names
// shown repaired) and extracted beside themselves with every name's bytes,
// as bsdtar gives them; and a folder holding a name that Extract would not
// give back is refused by Compress before any archive is written, the
// message naming that file.
#include <gtest/gtest.h>

#include "testing/archive_tree.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
using core::archive_test::extracted_tree;
namespace fs = std::filesystem;

class ArchiveNamesOnX11 : public ExplorerOnX11 {
protected:
    // A thousand ordinary files in folders of a hundred, below `folder`.
    static void write_thousand_files(const fs::path& folder) {
        for (int i = 0; i < 1000; ++i) {
            const fs::path sub = folder / ("part " + std::to_string(i / 100));
            fs::create_directories(sub);
            std::ofstream(sub / ("file " + std::to_string(i) + ".txt")) << "file " << i;
        }
    }
};

// Latin-1 and broken UTF-8 names, two of which read alike once repaired, in
// a tar, a cpio archive, an ISO image (Rock Ridge and Joliet) and an ar
// archive made by the usual tools: the image's sheet lists both names (shown
// repaired), and each archive opened from the folder comes out beside itself
// as bsdtar extracts it, a thousand ordinary files and every odd name's bytes.
TEST_F(ArchiveNamesOnX11, NamesThatAreNotUtf8ComeOutOfEveryKindOfArchiveAsTheirBytes) {
    const fs::path tree = temp / "tree";
    write_thousand_files(tree / "docs");
    const std::vector<std::string> odd = {"caf\xE9.txt", "caf\xC3.txt", "x\xFF\xFE"};
    for (const std::string& name : odd) {
        std::ofstream(tree / name) << name;
        fs::create_directories(tree / "d\xE9");
        std::ofstream(tree / "d\xE9" / name) << "inner " << name;
    }
    std::vector<std::string> ar = {"ar", "rc", (start / "ar-names.a").string()};
    ar.insert(ar.end(), odd.begin(), odd.end());
    pack(tree, ar);
    pack(tree, {"tar", "-czf", (start / "tar-names.tar.gz").string(), "."});
    pack(tree, {"sh", "-c", "find . -mindepth 1 | cpio -o --quiet -H newc > '" + (start / "cpio-names.cpio").string() + "'"});
    pack(tree, {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", (start / "iso-names.iso").string(), "."});

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> id = open_small_window(program);
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);

    const std::string repaired = "caf\uFFFD.txt";
    choose_from_row_menu(window, "iso-names.iso", "Browse Archive Contents");
    const auto both_listed = [&] {
        return std::ranges::count_if(latest_nodes(), row_named(repaired)) == 2;
    };
    ASSERT_TRUE(eventually(both_listed)) << output() << listed();
    ASSERT_TRUE(find_node(row_named("x\uFFFD\uFFFD")));
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), id_is("arc-list"));
    }));

    const std::pair<std::string, std::string> archives[] = {{"tar-names.tar.gz", "tar-names"},
                                                            {"cpio-names.cpio", "cpio-names"},
                                                            {"iso-names.iso", "iso-names"},
                                                            {"ar-names.a", "ar-names"}};
    for (const auto& [archive, stem] : archives) {
        const fs::path reference = temp / ("bsdtar-" + stem);
        fs::create_directories(reference);
        const auto unpacked = run_child({"bsdtar", "-xf", (start / archive).string(), "-C", reference.string()});
        ASSERT_EQ(unpacked.exit_code, 0) << archive << ": " << unpacked.err;

        ASSERT_TRUE(double_click_row(window, archive)) << output() << listed();
        // The run ends with its output selected and no sheet left over.
        ASSERT_TRUE(find_node(selected_row_named(stem))) << archive << output() << listed();
        ASSERT_TRUE(eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
        })) << archive << listed();
        EXPECT_EQ(extracted_tree(start / stem), extracted_tree(reference)) << archive;
        EXPECT_EQ(read_text(start / stem / "caf\xC3.txt"), "caf\xC3.txt") << archive;
    }
}

// A folder of a thousand files, one of them named with a ":" deep inside it,
// compressed from its context menu: Extract would leave that file out, so
// Compress says which file and why before it writes anything, and no archive
// (or a work folder of one) is left in the folder.
TEST_F(ArchiveNamesOnX11, CompressRefusesANameExtractWouldNotGiveBackBeforeWritingAnything) {
    write_thousand_files(start / "notes");
    std::ofstream(start / "notes" / "part 4" / "12:30 meeting.txt") << "minutes";
    std::vector<fs::path> before;
    for (const auto& entry : fs::directory_iterator(start)) before.push_back(entry.path().filename());
    std::ranges::sort(before);

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> id = open_small_window(program);
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    choose_from_row_menu(window, "notes", "Compress This Folder");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "dialog-confirm"; })) << output() << listed();
    ASSERT_TRUE(key("Return"));

    const std::string said = "'notes/part 4/12:30 meeting.txt' cannot be compressed: a name with ':' or '\\' would "
                             "not come back the same when the archive is extracted.";
    const auto is_said = [&](const DumpNode& n) { return n.element_id == "message-detail" && n.label == said; };
    // Either answer ends the wait: the message, or an archive made regardless.
    ASSERT_TRUE(eventually([&] {
        return fs::exists(start / "notes.zip") || std::ranges::any_of(latest_nodes(), is_said);
    })) << output() << listed();
    EXPECT_FALSE(fs::exists(start / "notes.zip")) << "an archive that Extract would give back without the file";
    EXPECT_TRUE(find_node(is_said)) << listed();
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.label == "Could not compress the items"; })) << listed();
    std::vector<fs::path> after;
    for (const auto& entry : fs::directory_iterator(start)) after.push_back(entry.path().filename());
    std::ranges::sort(after);
    EXPECT_EQ(after, before) << "nothing written beside the folder";
}

} // namespace
} // namespace vorna::ui
