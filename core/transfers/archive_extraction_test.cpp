#include "core/transfers/archive_extraction.h"
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "core/archive/zip_writer.h"
#include "core/transfer/work_folder.h"
#include "core/transfers/zip_creation.h"
#include "testing/archive_tree.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using Kind = ArchiveError::Kind;

struct ZipMemberSpec {
    std::string name;
    std::string content;
    std::uint32_t mode = 0644; // 0120777 makes a link member whose content is its target
};

using archive_test::extracted_tree;

// A well-formed AppleDouble companion: header and one empty Finder entry.
std::string apple_double_companion() {
    std::string data(38 + 32, '\0');
    const char head[] = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), data.begin());
    data[25] = 1;  // one entry
    data[29] = 9;  // Finder information
    data[33] = 38; // at 38
    data[37] = 32; // 32 bytes
    return data;
}

class ArchiveExtraction : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override { fs::create_directory(dest()); }
    fs::path dest() const { return temp / "dest"; }

    std::string zip_of(const std::string& name, const std::vector<ZipMemberSpec>& members) {
        const std::string path = (temp / name).string();
        base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ZipWriter zip(fd.get());
        for (const ZipMemberSpec& m : members) {
            if (m.name.ends_with('/')) {
                EXPECT_TRUE(zip.add_folder(m.name, dos_time_from_unix(0), 040755));
                continue;
            }
            EXPECT_TRUE(zip.start_file(m.name, dos_time_from_unix(1700000000), m.mode, false));
            EXPECT_TRUE(zip.write(std::span(reinterpret_cast<const std::uint8_t*>(m.content.data()), m.content.size())));
        }
        EXPECT_TRUE(zip.finish());
        EXPECT_TRUE(zip.flush());
        return path;
    }

    // Rewrites the declared size of every member in the central directory.
    void declare_size(const std::string& path, std::uint32_t size) {
        std::string bytes = vorna::testing::read_file(path);
        for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
            for (int i = 0; i < 4; ++i) bytes[at + 24 + i] = static_cast<char>(size >> (8 * i));
        temp.write_file(fs::relative(path, temp.path()).string(), bytes);
    }

    std::expected<ExtractResult, ArchiveError> extract(const std::string& archive, bool one_top_level = false,
                                                       const ProgressSink& progress = {},
                                                       std::optional<std::string> password = std::nullopt) {
        return extract_archive(os, archive, dest().string(), one_top_level, {.password = password, .keep_times = true},
                               cancel, progress);
    }
    std::expected<std::string, ArchiveError> extract_one(const std::string& archive, const std::string& entry) {
        return extract_archive_entry(os, archive, entry, dest().string(), {.password = {}, .keep_times = true}, cancel,
                                     {});
    }

    std::vector<std::string> dest_names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dest())) names.push_back(e.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    vorna::testing::RealCoreOs os;
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
};

// Names that climb out, absolute names, links (also one that a later member
// would go through): nothing lands outside, every one of them is counted.
TEST_F(ArchiveExtraction, ZipSlipCorpusStaysInsideAndIsCounted) {
    temp.make_folder("outside");
    const std::string climb = "../../" + fs::relative(temp / "outside", dest()).string() + "/x";
    const std::string archive = zip_of("slip.zip", {{"../../x", "up"},
                                                    {climb, "up to outside"},
                                                    {"/etc/x", "absolute"},
                                                    {"a/../../b", "inner climb"},
                                                    {"C:/x", "drive"},
                                                    {"root-link", "/", 0120777},
                                                    {"lnk", (temp / "outside").string(), 0120777},
                                                    {"ok/good.txt", "good"}});
    auto result = extract(archive);
    ASSERT_TRUE(result) << result.error().message(UiLanguage::English);
    EXPECT_EQ(result->unsafe_skipped, 7u);
    EXPECT_EQ(result->path, (dest() / "slip").string());
    EXPECT_EQ(extracted_tree(dest()), (std::map<std::string, std::string>{
                                   {"slip", "/"}, {"slip/ok", "/"}, {"slip/ok/good.txt", "good"}}));
    EXPECT_TRUE(fs::is_empty(temp / "outside"));
    EXPECT_FALSE(fs::exists(temp / "x"));

    // A file under a link member: the link is left out like any other, and
    // the file lands in a plain folder of that name, as from a tar below.
    const std::string through = zip_of("through.zip", {{"lnk", (temp / "outside").string(), 0120777},
                                                       {"lnk/evil", "through the link"}});
    result = extract(through);
    ASSERT_TRUE(result) << result.error().message(UiLanguage::English);
    EXPECT_EQ(result->unsafe_skipped, 1u);
    EXPECT_EQ(extracted_tree(result->path),
              (std::map<std::string, std::string>{{"lnk", "/"}, {"lnk/evil", "through the link"}}));
    EXPECT_TRUE(fs::is_empty(temp / "outside"));
    EXPECT_EQ(dest_names(), (std::vector<std::string>{"slip", "through"}));
}

// A file and a folder on one path fail the whole extraction as overlapping
// paths in every format: the tar walk finds it when it makes the folder, the
// ZIP listing before anything is written.
TEST_F(ArchiveExtraction, FileThenFolderOnOnePathOverlaps) {
    temp.write_file("tree/node", "file");
    archive_test::run_in_tree(temp, {"tar", "-cf", "../node.tar", "node"});
    fs::remove(temp / "tree/node");
    temp.write_file("tree/node/x", "x");
    archive_test::run_in_tree(temp, {"tar", "-rf", "../node.tar", "node"});
    EXPECT_EQ(extract((temp / "node.tar").string()), std::unexpected(ArchiveError::of(Kind::OverlappingPaths)));
    const std::string zip = zip_of("node.zip", {{"node", "file"}, {"node/", ""}, {"node/x", "x"}});
    EXPECT_EQ(extract(zip), std::unexpected(ArchiveError::of(Kind::OverlappingPaths)));
    EXPECT_TRUE(dest_names().empty());
}

// A name the file system cannot hold leaves out only the members it names;
// the rest is extracted and the result names them, as tar tools report them.
TEST_F(ArchiveExtraction, NameTooLongLeavesOnlyThatMemberOut) {
    const std::string long_name(300, 'n');
    temp.write_file("tree/a.txt", "a");
    temp.write_file("tree/long", "long");
    temp.write_file("tree/d/inner.txt", "inner");
    temp.write_file("tree/z.txt", "z");
    archive_test::run_in_tree(temp, {"tar", "-cf", "../long.tar", "--transform",
                                     "s,^long$," + long_name + ",;s,^d,d/" + long_name + ",", "a.txt", "long", "d",
                                     "z.txt"});
    auto result = extract((temp / "long.tar").string());
    ASSERT_TRUE(result) << result.error().message(UiLanguage::English);
    EXPECT_EQ(extracted_tree(result->path), (std::map<std::string, std::string>{{"a.txt", "a"}, {"z.txt", "z"}}));
    EXPECT_EQ(result->too_long_skipped, 3u);
    EXPECT_EQ(result->too_long_names,
              (std::vector<std::string>{long_name, "d/" + long_name, "d/" + long_name + "/inner.txt"}));
    EXPECT_EQ(result->unsafe_skipped, 0u);
}

// An archive of a folder's contents made as `tar -C dir -czf x.tgz .` makes:
// its "./" member is the top, neither extracted nor counted as unsafe.
TEST_F(ArchiveExtraction, ATarOfDotHasNothingUnsafe) {
    temp.write_file("tree/a.txt", "a");
    temp.write_file("tree/d/b.txt", "b");
    archive_test::run_in_tree(temp, {"tar", "-czf", "../dot.tgz", "."});
    auto result = extract((temp / "dot.tgz").string());
    ASSERT_TRUE(result) << result.error().message(UiLanguage::English);
    EXPECT_EQ(extracted_tree(result->path),
              (std::map<std::string, std::string>{{"a.txt", "a"}, {"d", "/"}, {"d/b.txt", "b"}}));
    EXPECT_EQ(result->unsafe_skipped, 0u);
}

// The same attack through tar: a link member, then a file member under it.
TEST_F(ArchiveExtraction, TarLinkThenFileThroughItStaysInside) {
    temp.make_folder("outside");
    temp.make_folder("tree");
    fs::create_symlink(temp / "outside", temp / "tree/lnk");
    archive_test::run_in_tree(temp, {"tar", "-cf", (temp / "attack.tar").string(), "lnk"});
    fs::remove(temp / "tree/lnk");
    temp.write_file("tree/lnk/evil", "evil");
    archive_test::run_in_tree(temp, {"tar", "-rf", (temp / "attack.tar").string(), "lnk/evil"});
    temp.write_file("tree/x", "x");
    archive_test::run_in_tree(temp, {"tar", "-rPf", (temp / "attack.tar").string(), "--transform", "s,^,../../,", "x"});

    auto result = extract((temp / "attack.tar").string());
    ASSERT_TRUE(result) << result.error().message(UiLanguage::English);
    EXPECT_EQ(result->unsafe_skipped, 2u);
    EXPECT_EQ(extracted_tree(dest()), (std::map<std::string, std::string>{
                                   {"attack", "/"}, {"attack/lnk", "/"}, {"attack/lnk/evil", "evil"}}));
    EXPECT_TRUE(fs::is_empty(temp / "outside"));
}

// Every reader's format goes through the same extraction: the small tree
// packed by the real tools comes out whole, with the members' times.
TEST_F(ArchiveExtraction, EveryFormatExtractsTheTree) {
    archive_test::write_tree(temp);
    for (const auto& entry : fs::recursive_directory_iterator(temp / "tree")) {
        const timespec times[2] = {{.tv_sec = 1600000000, .tv_nsec = 0}, {.tv_sec = 1600000000, .tv_nsec = 0}};
        ::utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
    }
    const std::pair<std::string, std::vector<std::string>> packs[] = {
        {"t.zip", {"zip", "-qr", "../t.zip", "."}},
        {"t.tar.gz", {"tar", "-czf", "../t.tar.gz", "docs", "empty.txt", "top.txt"}},
        {"t.tar.zst", {"tar", "--zstd", "-cf", "../t.tar.zst", "docs", "empty.txt", "top.txt"}},
        {"t.7z", {"7zz", "a", "-bd", "../t.7z", "docs", "empty.txt", "top.txt"}},
        {"t.iso", {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", "../t.iso", "."}},
    };
    std::map<std::string, std::string> expected;
    for (const auto& [path, content] : archive_test::tree_files()) expected[path] = content;
    expected["docs"] = expected["docs/deep"] = "/";
    for (const auto& [name, argv] : packs) {
        archive_test::run_in_tree(temp, argv);
        fs::remove_all(dest());
        fs::create_directory(dest());
        auto result = extract((temp / name).string());
        ASSERT_TRUE(result) << name << ": " << result.error().message(UiLanguage::English);
        EXPECT_EQ(result->unsafe_skipped, 0u) << name;
        const fs::path placed(result->path);
        EXPECT_EQ(extracted_tree(placed), expected) << name;
        struct stat st{};
        ::stat((placed / "top.txt").c_str(), &st);
        EXPECT_EQ(st.st_mtime, 1600000000) << name;
    }
}

// The same file name in several folders is an ordinary archive (every source
// tree has a Makefile per folder): each format comes out exactly as bsdtar
// extracts it, no name numbered.
TEST_F(ArchiveExtraction, SameNameInSeveralFoldersMatchesBsdtar) {
    for (const char* folder : {"p1", "p2", "p3", "p3/sub"}) {
        temp.write_file(std::string("tree/") + folder + "/Makefile", std::string("all: ") + folder + "\n");
        temp.write_file(std::string("tree/") + folder + "/README", folder);
    }
    temp.write_file("tree/Makefile", "top\n");
    const std::pair<std::string, std::vector<std::string>> packs[] = {
        {"src.tar", {"tar", "-cf", "../src.tar", "Makefile", "p1", "p2", "p3"}},
        {"src.zip", {"zip", "-qr", "../src.zip", "."}},
        {"src.7z", {"7zz", "a", "-bd", "../src.7z", "Makefile", "p1", "p2", "p3"}},
        {"src.iso", {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", "../src.iso", "."}},
    };
    for (const auto& [name, argv] : packs) {
        archive_test::run_in_tree(temp, argv);
        const fs::path reference = temp.make_folder("bsdtar-" + name);
        const auto unpacked = vorna::testing::run_child({"bsdtar", "-xf", (temp / name).string(), "-C", reference.string()});
        ASSERT_EQ(unpacked.exit_code, 0) << name << ": " << unpacked.err;
        auto result = extract((temp / name).string());
        ASSERT_TRUE(result) << name << ": " << result.error().message(UiLanguage::English);
        const auto tree = extracted_tree(result->path);
        EXPECT_EQ(tree, extracted_tree(reference)) << name;
        EXPECT_EQ(tree.at("p3/sub/Makefile"), "all: p3/sub\n") << name;
    }
}

// Names that are not UTF-8, Latin-1 and broken UTF-8 among them, two of
// which read alike once repaired: every reader keeps each name's bytes, so
// each format comes out as bsdtar extracts it, with no name numbered and no
// archive refused for overlapping paths. A Joliet-only image holds the names
// its writer made UCS-2 of, and both give those back as UTF-8. The folder an
// extraction makes is named by the archive's own bytes. (bsdtar
// cannot extract an ar archive with a table of long names, so that one is
// compared with the tree itself.)
TEST_F(ArchiveExtraction, NamesThatAreNotUtf8ComeBackAsBsdtarGivesThem) {
    // Names longer than an ISO directory record holds, two of them alike up
    // to their last bytes, go on in a continuation area.
    std::string korean;
    for (int i = 0; i < 8; ++i) korean += "한국어파일이름";
    const std::set<std::string> long_names = {"long name of Latin-1 \xE9\xE8.txt", korean + " 1.pdf", korean + " 2.pdf",
                                              std::string(180, 'l') + " of Latin-1 \xE9.txt"};
    std::map<std::string, std::string> files = {{"caf\xE9.txt", "latin-1"},
                                                {"caf\xC3.txt", "broken"},
                                                {"x\xFF\xFE", "no text at all"},
                                                {"r\xC3\xA9sum\xC3\xA9.txt", "utf-8"}};
    for (const std::string& name : long_names) files[name] = "long " + name.substr(name.size() - 6);
    for (const auto& [name, content] : files) {
        temp.write_file("tree/" + name, content);
        temp.write_file("tree/d\xE9/" + name, "inner " + content);
    }
    std::vector<std::string> short_ar = {"ar", "rc", "../n.a"};
    for (const auto& entry : files)
        if (!long_names.contains(entry.first)) short_ar.push_back(entry.first);
    std::vector<std::string> long_ar = short_ar;
    long_ar[2] = "../n-long.a";
    long_ar.insert(long_ar.end(), long_names.begin(), long_names.end());
    const std::string iso = "xorriso -as mkisofs -quiet -o ../";
    const auto tree = extracted_tree(temp / "tree");
    const auto top_files = [&](bool with_long) {
        auto files_only = tree;
        std::erase_if(files_only, [&](const auto& entry) {
            return entry.first.starts_with("d\xE9") || (!with_long && long_names.contains(entry.first));
        });
        return files_only;
    };
    const struct {
        std::string archive;
        std::vector<std::string> pack;
        std::optional<std::map<std::string, std::string>> written; // the names come back as the tree has them
    } cases[] = {
        {"n.tar", {"tar", "-cf", "../n.tar", "."}, tree},
        {"caf\xE9 n.tar", {"tar", "-cf", "../caf\xE9 n.tar", "."}, tree}, // the folder made is named so too
        {"n.tar.gz", {"tar", "-czf", "../n.tar.gz", "."}, tree},
        {"n.cpio", {"sh", "-c", "find . -mindepth 1 | cpio -o --quiet -H newc > ../n.cpio"}, tree},
        {"n-odc.cpio", {"sh", "-c", "find . -mindepth 1 | cpio -o --quiet -H odc > ../n-odc.cpio"}, tree},
        {"n.a", short_ar, top_files(false)},
        {"n-long.a", long_ar, top_files(true)},
        {"n-rock.iso", {"sh", "-c", iso + "n-rock.iso -R ."}, tree},
        {"n-both.iso", {"sh", "-c", iso + "n-both.iso -R -J ."}, tree},
        {"n-joliet.iso", {"sh", "-c", iso + "n-joliet.iso --norock -J -input-charset ISO-8859-1 ."}, std::nullopt},
    };
    for (const auto& c : cases) {
        archive_test::run_in_tree(temp, c.pack);
        std::map<std::string, std::string> expected;
        if (c.archive == "n-long.a") {
            expected = *c.written;
        } else {
            const fs::path reference = temp.make_folder("bsdtar-" + c.archive);
            const auto unpacked =
                vorna::testing::run_child({"bsdtar", "-xf", (temp / c.archive).string(), "-C", reference.string()});
            ASSERT_EQ(unpacked.exit_code, 0) << c.archive << ": " << unpacked.err;
            expected = extracted_tree(reference);
            if (c.written) ASSERT_EQ(expected, *c.written) << c.archive << ": bsdtar keeps the bytes";
            else ASSERT_EQ(expected.at("caf\xC3\xA9.txt"), "latin-1") << c.archive;
        }

        // Each format is a case of its own: one that fails says so and the next is tried.
        const auto listing = list_archive((temp / c.archive).string(), std::nullopt, cancel);
        EXPECT_TRUE(listing) << c.archive << ": " << listing.error().message(UiLanguage::English);
        fs::remove_all(dest());
        fs::create_directory(dest());
        const auto result = extract((temp / c.archive).string());
        if (!result) {
            ADD_FAILURE() << c.archive << ": " << result.error().message(UiLanguage::English);
            continue;
        }
        EXPECT_EQ(result->unsafe_skipped, 0u) << c.archive;
        EXPECT_TRUE(c.archive.starts_with(fs::path(result->path).filename().string())) << result->path;
        EXPECT_EQ(extracted_tree(result->path), expected) << c.archive;
    }
}

// Images of trees that need Rock Ridge come back as bsdtar extracts them:
// every long name whole, the folders a writer moved in their place. The link
// and the FIFO, which an extraction never makes, are left out and counted,
// not made empty files.
TEST_F(ArchiveExtraction, RockRidgeTreesComeBackAsBsdtarGivesThem) {
    archive_test::write_rock_ridge_tree(temp);
    const auto& files = archive_test::rock_ridge_tree_files();
    for (const auto& writer : archive_test::rock_ridge_image_writers()) {
        archive_test::run_in_tree(temp, writer.argv);
        if (writer.name != "rr-moved-to-root.iso") {
            const fs::path reference = temp.make_folder("bsdtar-" + writer.name);
            const auto unpacked =
                vorna::testing::run_child({"bsdtar", "-xf", (temp / writer.name).string(), "-C", reference.string()});
            ASSERT_EQ(unpacked.exit_code, 0) << writer.name << ": " << unpacked.err;
            EXPECT_TRUE(fs::is_symlink(reference / "link")) << writer.name;
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(reference / "fifo"))) << writer.name;
            fs::remove(reference / "link");
            fs::remove(reference / "fifo");
            ASSERT_EQ(extracted_tree(reference), files) << writer.name << ": bsdtar gives the tree back";
        }
        fs::remove_all(dest());
        fs::create_directory(dest());
        const auto result = extract((temp / writer.name).string());
        if (!result) {
            ADD_FAILURE() << writer.name << ": " << result.error().message(UiLanguage::English);
            continue;
        }
        EXPECT_EQ(result->unsafe_skipped, 2u) << writer.name;
        EXPECT_EQ(extracted_tree(result->path), files) << writer.name;
    }
}

TEST_F(ArchiveExtraction, RepeatedTarPathsGetNumberedNames) {
    temp.write_file("tree/a.txt", "first a");
    temp.write_file("tree/README", "first readme");
    temp.write_file("tree/.profile", "first profile");
    archive_test::run_in_tree(temp, {"tar", "-cf", (temp / "dup.tar").string(), "a.txt", "README", ".profile"});
    temp.write_file("tree/a.txt", "second a");
    temp.write_file("tree/README", "second readme");
    temp.write_file("tree/.profile", "second profile");
    archive_test::run_in_tree(temp, {"tar", "-rf", (temp / "dup.tar").string(), "a.txt", "README", ".profile"});
    auto result = extract((temp / "dup.tar").string());
    ASSERT_TRUE(result);
    EXPECT_EQ(extracted_tree(result->path), (std::map<std::string, std::string>{{".profile", "first profile"},
                                                                         {".profile (2)", "second profile"},
                                                                         {"README", "first readme"},
                                                                         {"README (2)", "second readme"},
                                                                         {"a (2).txt", "second a"},
                                                                         {"a.txt", "first a"}}));
}

TEST_F(ArchiveExtraction, AppleDoubleCompanionsAndMacMetadata) {
    const std::string archive = zip_of("mac.zip", {{"a.txt", "a"},
                                                   {"._a.txt", apple_double_companion()},
                                                   {"b.txt", "b"},
                                                   {"._b.txt", "not an AppleDouble file"},
                                                   {"._orphan", apple_double_companion()},
                                                   {"__MACOSX/._a.txt", apple_double_companion()},
                                                   {"__MACOSX/x/y", "y"}});
    auto result = extract(archive);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->unsafe_skipped, 0u);
    auto seen = extracted_tree(result->path);
    EXPECT_EQ((std::vector<std::string>{seen.begin()->first, std::next(seen.begin())->first,
                                        std::next(seen.begin(), 2)->first, std::next(seen.begin(), 3)->first}),
              (std::vector<std::string>{"._b.txt", "._orphan", "a.txt", "b.txt"}));
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ArchiveExtraction, PlacingTheResult) {
    // A taken folder name is numbered; "one top level" places a single item itself.
    const std::string photos = zip_of("Photos.zip", {{"Photos/", ""}, {"Photos/1.jpg", "jpg"}});
    fs::create_directory(dest() / "Photos");
    EXPECT_EQ(extract(photos).value().path, (dest() / "Photos (2)").string());
    EXPECT_EQ(extract(photos, true).value().path, (dest() / "Photos (3)").string());
    EXPECT_EQ(vorna::testing::read_file(dest() / "Photos (3)/1.jpg"), "jpg");

    const std::string single = zip_of("report.zip", {{"report.txt", "r"}});
    EXPECT_EQ(extract(single, true).value().path, (dest() / "report.txt").string());
    const std::string two = zip_of("two.zip", {{"x", "x"}, {"y", "y"}});
    EXPECT_EQ(extract(two, true).value().path, (dest() / "two").string());
    // A stem that is no safe name gives the fixed folder name.
    const std::string dots = zip_of("..zip", {{"x", "x"}});
    EXPECT_EQ(extract(dots).value().path, (dest() / fallback_extract_folder_name).string());
    EXPECT_EQ(dest_names(), (std::vector<std::string>{"Photos", "Photos (2)", "Photos (3)", "report.txt", "two",
                                                      std::string(fallback_extract_folder_name)}));
}

TEST_F(ArchiveExtraction, OneMember) {
    const std::string archive = zip_of("one.zip", {{"dir/", ""}, {"dir/file.txt", "file"}, {"dir/link", "x", 0120777}});
    temp.write_file("dest/file.txt", "taken");
    EXPECT_EQ(extract_one(archive, "dir/file.txt"), (dest() / "file (2).txt").string());
    EXPECT_EQ(vorna::testing::read_file(dest() / "file (2).txt"), "file");
    const std::pair<std::string, Kind> refused[] = {{"dir", Kind::NotAFile},      {"dir/link", Kind::NotAFile},
                                                    {"dir/none", Kind::NotFound}, {"../dir/file.txt", Kind::NotFound},
                                                    {"__MACOSX/x", Kind::NotFound}};
    for (const auto& [entry, kind] : refused)
        EXPECT_EQ(extract_one(archive, entry), std::unexpected(ArchiveError::of(kind))) << entry;

    const auto zipped = vorna::testing::run_child({"zip", "-q", "-P", "secret", (temp / "locked.zip").string(), "x"},
                                                  {.working_folder = temp.write_file("tree/x", "x").parent_path().string()});
    ASSERT_EQ(zipped.exit_code, 0) << zipped.err;
    EXPECT_EQ(extract_one((temp / "locked.zip").string(), "x"), std::unexpected(ArchiveError::of(Kind::PasswordRequired)));
    EXPECT_EQ(extract((temp / "locked.zip").string()), std::unexpected(ArchiveError::of(Kind::PasswordRequired)));
    EXPECT_EQ(dest_names(), (std::vector<std::string>{"file (2).txt", "file.txt"}));
}

// Sizes past the limits end the task before anything is written; data past
// the size a member declares stops at the limit too.
TEST_F(ArchiveExtraction, SizeLimits) {
    const std::string declared_huge = zip_of("huge.zip", {{"a", "a"}, {"b", "b"}});
    declare_size(declared_huge, 0xFFFFFFF0);
    EXPECT_EQ(extract(declared_huge), std::unexpected(ArchiveError::of(Kind::SizeLimit)));

    const std::string bomb = zip_of("bomb.zip", {{"zeros", std::string(1 << 20, '\0')}});
    declare_size(bomb, 100);
    EXPECT_EQ(extract_one(bomb, "zeros"), std::unexpected(ArchiveError::of(Kind::SizeLimit)));
    EXPECT_TRUE(dest_names().empty());

    // The whole archive too: the total checked beforehand is the declared
    // sizes, so a member inflating past its own is stopped there.
    const std::string understated = zip_of("understated.zip", {{"small", "small"}, {"zeros", std::string(4 << 20, '\0')}});
    declare_size(understated, 1000);
    EXPECT_EQ(extract(understated), std::unexpected(ArchiveError::of(Kind::SizeLimit)));
    EXPECT_TRUE(dest_names().empty());
}

TEST_F(ArchiveExtraction, CancelMidFileLeavesTheDestinationAsItWas) {
    temp.write_file("dest/kept.txt", "kept");
    temp.write_file("tree/big.bin", archive_test::spread_bytes(2 << 20));
    temp.write_file("tree/after.txt", "after");
    for (const char* name : {"c.tar.gz", "c.zip"}) {
        const std::string archive = (temp / name).string();
        archive_test::run_in_tree(temp, std::string(name).ends_with(".zip")
                                            ? std::vector<std::string>{"zip", "-q", archive, "big.bin", "after.txt"}
                                            : std::vector<std::string>{"tar", "-czf", archive, "big.bin", "after.txt"});
        cancel->store(false);
        int reports = 0;
        auto result = extract(archive, false, [&](const ProgressReport& report) {
            if (report.name == "big.bin" && ++reports == 3) cancel->store(true);
        });
        EXPECT_EQ(result, std::unexpected(ArchiveError::of(Kind::Cancelled))) << name;
        EXPECT_EQ(dest_names(), std::vector<std::string>{"kept.txt"}) << name;
    }
}

// The extraction makes no links: one planted in its private folder while it
// works is not published with the result.
TEST_F(ArchiveExtraction, ALinkPlantedInThePrivateFolderIsNotPublished) {
    const fs::path outside = temp.make_folder("outside");
    const std::string archive = zip_of("p.zip", {{"a.txt", "a"}, {"sub/", ""}, {"sub/b.txt", "b"}});
    bool planted = false;
    auto result = extract(archive, false, [&](const ProgressReport& report) {
        if (planted || !report.name.ends_with("b.txt")) return;
        for (const auto& entry : fs::directory_iterator(dest())) { // the run's private folder only
            fs::create_directory_symlink(outside, entry.path() / "root/escape");
            fs::create_directory_symlink(outside, entry.path() / "root/sub/escape");
            planted = true;
        }
    });
    ASSERT_TRUE(planted);
    ASSERT_TRUE(result);
    EXPECT_EQ(extracted_tree(dest() / "p"),
              (std::map<std::string, std::string>{{"a.txt", "a"}, {"sub", "/"}, {"sub/b.txt", "b"}}));
}

// Another process swaps a folder of the private folder for a link to a
// folder of its own while the run writes: the next member is not written
// through it, and nothing lands outside.
TEST_F(ArchiveExtraction, AFolderSwappedForALinkWhileItRunsLeadsNothingOutside) {
    const fs::path outside = temp.make_folder("outside");
    temp.make_folder("outside/d10");
    const std::string archive = zip_of("swap.zip", {{"pkg/d10/f15.bin", "15"}, {"pkg/d10/f16.bin", "16"}});
    bool swapped = false;
    auto result = extract(archive, false, [&](const ProgressReport& report) {
        if (swapped || !report.name.ends_with("f15.bin")) return;
        for (const auto& entry : fs::directory_iterator(dest())) { // the run's private folder only
            fs::rename(entry.path() / "root/pkg", temp / "moved-pkg");
            fs::create_directory_symlink(outside, entry.path() / "root/pkg");
            swapped = true;
        }
    });
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(result);
    EXPECT_TRUE(fs::is_empty(outside / "d10"));
    EXPECT_FALSE(fs::exists(dest() / "swap")) << "nothing is published";
}

// What Compress makes of names that are not UTF-8 (and of a name whose last
// bytes look like a ZIP64 locator) extracts with the same bytes, as bsdtar
// gives them (unzip drops the control characters).
TEST_F(ArchiveExtraction, CompressedNamesComeBackAsTheirBytes) {
    const std::string locator = std::string("zPK\x06\x07", 5) + "0123456789abcdef";
    temp.write_file("src/caf\xE9.txt", "e9");
    temp.write_file("src/dir\xE9/inner.txt", "inner");
    temp.write_file("src/dir\xE9/" + locator, "locator");
    std::vector<std::string> items;
    for (const char* name : {"caf\xE9.txt", "dir\xE9"}) items.push_back((temp / "src" / name).string());
    auto made = create_zip_archive(os, temp.path().string(), items, std::string("odd"), cancel, {});
    ASSERT_TRUE(made) << made.error().message(UiLanguage::English);

    const auto untarred =
        vorna::testing::run_child({"bsdtar", "-xf", *made, "-C", temp.make_folder("untarred").string()});
    ASSERT_EQ(untarred.exit_code, 0) << untarred.err;
    const auto expected = extracted_tree(temp / "src");
    EXPECT_EQ(extracted_tree(temp / "untarred"), expected);
    auto result = extract(*made);
    ASSERT_TRUE(result) << result.error().message(UiLanguage::English);
    EXPECT_EQ(extracted_tree(dest() / "odd"), expected);
}

// Compress then Extract gives every file back with its name, or Compress
// refuses before anything is written, naming the member: Extract leaves a
// member with ":" out and splits one with "\" into folders, at the top of
// the archive or deep in a folder alike, and leaves out a "__MACOSX" folder at
// the top and a well-formed AppleDouble companion beside its item. Every
// other name, however odd elsewhere, comes back: a "._" file without its
// item or that is no AppleDouble file, and a "__MACOSX" folder further down.
TEST_F(ArchiveExtraction, CompressAndExtractGiveEveryNameBackOrCompressRefusesFirst) {
    for (const char* name : {"plain.txt", " leading space", ".hidden", "a*b?c\"d|e<f>g", "#~ ok ~#", "caf\xE9",
                             "\xEC\x9A\x94\xEC\x95\xBD.txt", "._plain.txt", "._no such item"})
        temp.write_file(std::string("fine/") + name, name);
    temp.write_file("fine/._no such item", apple_double_companion());
    temp.write_file("fine/deep/er/still fine.txt", "deep");
    temp.write_file("fine/__MACOSX/._plain.txt", apple_double_companion());
    auto made = create_zip_archive(os, temp.path().string(), {(temp / "fine").string()}, std::nullopt, cancel, {});
    ASSERT_TRUE(made) << made.error().message(UiLanguage::English);
    auto result = extract(*made);
    ASSERT_TRUE(result) << result.error().message(UiLanguage::English);
    EXPECT_EQ(extracted_tree(fs::path(result->path) / "fine"), extracted_tree(temp / "fine"));

    temp.write_file("notes/fine.txt", "x");
    temp.write_file("notes/sub/12:30 notes.txt", "colon");
    temp.write_file("paths/a\\b.txt", "backslash");
    temp.write_file("c:d.txt", "top");
    temp.write_file("mac/photo.jpg", "jpg");
    temp.write_file("mac/sub/._photo.jpg", apple_double_companion()); // no item beside it: kept
    temp.write_file("mac/sub/._sub", apple_double_companion());
    fs::create_directories(temp / "mac/sub/sub");
    temp.write_file("pair/notes.txt", "notes");
    temp.write_file("pair/._notes.txt", apple_double_companion());
    temp.write_file("__MACOSX/x", "x");
    const fs::path out = temp.make_folder("out");
    const std::string unsafe_name = "' cannot be compressed: a name with ':' or '\\' would not come back the same "
                                    "when the archive is extracted.";
    const std::string metadata = "' cannot be compressed: extracting the archive would leave it out as macOS "
                                 "metadata (a '__MACOSX' folder, or a '._' file beside the item it describes).";
    const struct {
        std::vector<std::string> items;
        std::string member;
        std::string why;
    } refused[] = {
        {{"notes"}, "notes/sub/12:30 notes.txt", unsafe_name},
        {{"paths"}, "paths/a\\b.txt", unsafe_name},
        {{"c:d.txt"}, "c:d.txt", unsafe_name},
        {{"mac"}, "mac/sub/._sub", metadata},
        {{"pair/notes.txt", "pair/._notes.txt"}, "._notes.txt", metadata},
        {{"fine", "__MACOSX"}, "__MACOSX", metadata},
    };
    for (const auto& c : refused) {
        std::vector<std::string> items;
        for (const std::string& item : c.items) items.push_back((temp / item).string());
        made = create_zip_archive(os, out.string(), items, std::string("typed"), cancel, {});
        ASSERT_FALSE(made) << c.member;
        EXPECT_EQ(made.error().kind, Kind::InvalidName) << c.member;
        EXPECT_EQ(made.error().message(UiLanguage::English), "'" + c.member + c.why);
        EXPECT_TRUE(fs::is_empty(out)) << c.member << ": nothing is written";
    }
}

TEST_F(ArchiveExtraction, AssignedNamesSkipTakenAndHandedOutNames) {
    auto target = os.open_path_checked(dest().string());
    ASSERT_TRUE(target);
    auto work = WorkFolder::create(os, std::move(*target), dest().string());
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->create_dirs("root/d"));
    ASSERT_TRUE(work->create_file("root/d/n.tar.gz"));
    std::set<std::string> handed_out;
    std::vector<std::string> paths;
    for (const char* wanted : {"n.tar.gz", "n.tar.gz", "x.", "x."}) {
        auto assigned = assign_extract_names(*work, handed_out, "root/d", wanted);
        ASSERT_TRUE(assigned);
        paths.push_back(assigned->path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"root/d/n.tar (2).gz", "root/d/n.tar (3).gz", "root/d/x.",
                                               "root/d/x. (2)"}));
}

} // namespace
} // namespace vorna::core
