#include "core/update/package_unpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

class TextReader final : public ByteReader {
  public:
    explicit TextReader(std::string text) : text_(std::move(text)) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        const std::size_t n = std::min(into.size(), text_.size() - at_);
        std::copy_n(text_.data() + at_, n, into.data());
        at_ += n;
        return n;
    }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

std::string structure(std::string_view detail) { return "묶음 구성 오류: " + std::string(detail); }

const std::string root = "vorna-1.3.0-linux-x64";

TEST(PackageUnpacker, PortableNames) {
    for (const char* good : {"a b", ".hidden", "COM10", "COMA", "LPT", "파일", "icon.d", "a.b.c"})
        EXPECT_TRUE(is_portable_name(good)) << good;
    for (const char* bad : {"", ".", "..", "a ", "a.", "con.d", "aux.txt", "AUX", "nul", "COM1.txt", "com\xc2\xb9", "lpt9",
                            "clock$", "a:b", "a*b", "a?b", "a|b", "a\\b", "a\"b", "a<b", "a\tb", "a\xc2\x85" "b"})
        EXPECT_FALSE(is_portable_name(bad)) << bad;
}

TEST(PackageUnpacker, EntriesStayInsideTheRootWithinTheirLimits) {
    testing::TempFolder temp;
    struct Case {
        const char* name;
        bool folder;
        std::string error; // empty: accepted
    };
    const Case cases[] = {
        {"vorna-1.3.0-linux-x64/", true, ""},
        {"vorna-1.3.0-linux-x64", false, structure("vorna-1.3.0-linux-x64")},
        {"other/a", false, structure("other/a")},
        {"vorna-1.3.0-linux-x64/./a", false, structure("vorna-1.3.0-linux-x64/./a")},
        {"vorna-1.3.0-linux-x64/a//b", false, structure("vorna-1.3.0-linux-x64/a//b")},
        {"vorna-1.3.0-linux-x64/../a", false, structure("vorna-1.3.0-linux-x64/../a")},
        {"vorna-1.3.0-linux-x64/aux.txt", false, structure("vorna-1.3.0-linux-x64/aux.txt")},
        {"vorna-1.3.0-linux-x64/c:d/", true, structure("vorna-1.3.0-linux-x64/c:d/")},
        {"vorna-1.3.0-linux-x64/COM10", false, ""},
        {"vorna-1.3.0-linux-x64/d/", true, ""},
        {"vorna-1.3.0-linux-x64/d", false, structure("겹친 이름")},
        {"vorna-1.3.0-linux-x64/e/f", false, ""},
        {"vorna-1.3.0-linux-x64/e/", true, ""},
    };
    PackageUnpacker unpacker(root, temp.path(), {});
    for (const Case& c : cases) {
        TextReader content("x");
        const auto added = unpacker.add_entry(c.name, c.folder, 0644, content);
        EXPECT_EQ(added ? std::string() : added.error().display_text(), c.error) << c.name;
    }
    EXPECT_EQ(testing::read_file(temp / root / "COM10"), "x");

    PackageUnpacker few(root, temp / "few", {}, {.entries = 2, .bytes = 5});
    TextReader three("abc"), two("de"), one("f");
    EXPECT_TRUE(few.add_entry(root + "/a", false, 0, three));
    EXPECT_TRUE(few.add_entry(root + "/b", false, 0, two)) << "exactly the byte limit";
    EXPECT_EQ(few.add_entry(root + "/c", false, 0, one).error().display_text(), structure("항목 수"));
    PackageUnpacker small(root, temp / "small", {}, {.entries = 5, .bytes = 5});
    TextReader six("abcdef");
    EXPECT_EQ(small.add_entry(root + "/a", false, 0, six).error().display_text(), structure("풀린 크기"));
    const UnpackLimits defaults;
    EXPECT_EQ(defaults.entries, 20000u);
    EXPECT_EQ(defaults.bytes, 2147483648u);
}

class TarPackage : public ::testing::Test {
  protected:
    testing::TempFolder temp;

    // Packs the folder "tree" with GNU tar under gzip; extra arguments go first.
    std::filesystem::path pack(std::vector<std::string> extra = {}) {
        const auto package = temp / "package.tar.gz";
        std::vector<std::string> argv = {"tar", "-czf", package.string(), "-C", (temp / "tree").string()};
        argv.insert(argv.begin() + 1, extra.begin(), extra.end());
        argv.push_back(root);
        const auto run = testing::run_child(argv);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return package;
    }

    FsResult<std::filesystem::path> unpack(const std::filesystem::path& package) {
        const auto destination = temp / "stage";
        std::filesystem::remove_all(destination);
        std::filesystem::create_directories(destination);
        base::UniqueFd fd(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
        return unpack_package(fd.get(), destination, {}, "1.3.0");
    }

    void app() {
        temp.write_file("tree/" + root + "/bin/vorna", "main");
        temp.write_file("tree/" + root + "/bin/vorna-explorer", "explorer");
        temp.write_file("tree/" + root + "/vorna-build.json", "{}");
        ::chmod((temp / "tree" / root / "bin/vorna").c_str(), 0744);
        ::chmod((temp / "tree" / root / "vorna-build.json").c_str(), 0600);
    }

    mode_t mode_of(const std::string& relative) {
        struct stat status {};
        ::stat((temp / "stage" / root / relative).c_str(), &status);
        return status.st_mode & 07777;
    }
};

TEST_F(TarPackage, AnAppUnpacksWithNormalisedModesPastAGlobalHeader) {
    app();
    const auto unpacked = unpack(pack({"--format=pax", "--pax-option=globexthdr.name=glob,comment=x"}));
    ASSERT_TRUE(unpacked) << unpacked.error().display_text();
    EXPECT_EQ(*unpacked, temp / "stage" / root);
    EXPECT_EQ(testing::read_file(*unpacked / "bin/vorna-explorer"), "explorer");
    EXPECT_EQ(mode_of("bin/vorna"), 0755u) << "0744 has an execute bit";
    EXPECT_EQ(mode_of("vorna-build.json"), 0644u) << "0600 has none";
}

TEST_F(TarPackage, LinksSpecialFilesAndAMissingExecutableAreRefused) {
    app();
    std::filesystem::create_symlink("/etc/passwd", temp / "tree" / root / "link");
    EXPECT_EQ(unpack(pack()).error().display_text(), structure("링크"));
    std::filesystem::remove(temp / "tree" / root / "link");
    std::filesystem::create_hard_link(temp / "tree" / root / "bin/vorna", temp / "tree" / root / "hard");
    EXPECT_EQ(unpack(pack()).error().display_text(), structure("링크"));
    std::filesystem::remove(temp / "tree" / root / "hard");
    ::mkfifo((temp / "tree" / root / "fifo").c_str(), 0600);
    EXPECT_EQ(unpack(pack()).error().display_text(), structure("항목 종류"));
    std::filesystem::remove(temp / "tree" / root / "fifo");
    std::filesystem::remove(temp / "tree" / root / "bin/vorna-explorer");
    EXPECT_EQ(unpack(pack()).error().display_text(), structure("실행 파일 없음"));
    EXPECT_TRUE(std::filesystem::exists(temp / "stage" / root / "bin/vorna")) << "written before the end";
}

} // namespace
} // namespace vorna::core
