// Extraction of the manifest's entries from tar archives written here entry
// by entry (then compressed by xz or gzip) and from archives the system's
// tar and zip make of a real build.
#include "platform/media/ffmpeg_extraction.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "core/archive/archive_source.h"
#include "testing/ffmpeg_archive_fixture.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using Code = core::FfmpegInstallState::Code;

// One ustar member: header and data padded to whole blocks.
std::string tar_member(std::string_view name, std::string_view data, char type = '0', std::string_view link = {}) {
    std::array<char, 512> header{};
    auto put = [&](std::size_t at, std::string_view text) { std::memcpy(header.data() + at, text.data(), text.size()); };
    auto octal = [](std::uint64_t value, int width) {
        std::string digits(static_cast<std::size_t>(width - 1), '0');
        for (int i = width - 2; i >= 0 && value > 0; --i, value /= 8) digits[static_cast<std::size_t>(i)] = char('0' + value % 8);
        return digits;
    };
    put(0, name);
    put(100, octal(0755, 8));
    put(108, octal(0, 8));
    put(116, octal(0, 8));
    put(124, octal(type == '0' ? data.size() : 0, 12));
    put(136, octal(0, 12));
    put(148, "        ");
    header[156] = type;
    put(157, link);
    put(257, std::string_view("ustar\0" "00", 8));
    unsigned sum = 0;
    for (char c : header) sum += static_cast<unsigned char>(c);
    put(148, octal(sum, 7));
    std::string member(header.data(), header.size());
    if (type == '0') {
        member += data;
        member.append((512 - data.size() % 512) % 512, '\0');
    }
    return member;
}

struct ExtractOutcome {
    InstallStep result;
    std::vector<std::string> names; // what the extraction folder holds afterwards
};

class FfmpegExtractionTest : public testing::TempFolderTest {
protected:
    void SetUp() override {
        pinned.add_file("top/bin/ffmpeg", "ffmpeg", ffmpeg, true);
        pinned.add_file("top/bin/ffprobe", "ffprobe", ffprobe, false);
    }

    // Extracts the archive file at `path`, the manifest named as `archive_name`.
    ExtractOutcome extract(const fs::path& path, std::string_view archive_name) {
        pinned.manifest.archive_name = pinned.keep(archive_name);
        const fs::path out = temp / ("out-" + std::to_string(++runs));
        EXPECT_EQ(::mkdir(out.c_str(), 0700), 0);
        auto folder =
            OwnedFolder::open(out.string(), base::UniqueFd(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                              out.filename().string());
        EXPECT_TRUE(folder);
        ExtractOutcome outcome;
        outcome.result = extract_ffmpeg_archive(base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
                                                pinned.manifest, *folder, cancel);
        for (const auto& entry : fs::directory_iterator(out)) outcome.names.push_back(entry.path().filename().string());
        std::sort(outcome.names.begin(), outcome.names.end());
        return outcome;
    }

    // The tar of these members, compressed by xz.
    fs::path tar_xz(const std::string& members) {
        const fs::path tar = temp.write_file("archive-" + std::to_string(++runs) + ".tar", members + std::string(1024, '\0'));
        const auto packed = testing::run_child({"xz", "-f", tar.string()});
        EXPECT_EQ(packed.exit_code, 0) << packed.err;
        return tar.string() + ".xz";
    }

    const std::string ffmpeg = std::string(300000, 'f') + "end";
    const std::string ffprobe = "ffprobe bytes";
    testing::OwnedFfmpegManifest pinned;
    std::atomic<bool> cancel{false};
    int runs = 0;
};

TEST_F(FfmpegExtractionTest, OnlyTheManifestsRegularEntriesAreWrittenAndChecked) {
    const std::string probe = tar_member("top/bin/ffprobe", ffprobe);
    struct Case {
        const char* name;
        std::string members;
        Code code; // installed: success
        std::string text = {};
    };
    const Case cases[] = {
        {"a ./ prefix matches, other entries are skipped",
         tar_member("top/", "", '5') + tar_member("top/README", "skip me") + tar_member("./top/bin/ffmpeg", ffmpeg) + probe,
         Code::installed},
        {"another letter case does not match", tar_member("top/bin/FFmpeg", ffmpeg) + probe, Code::extraction_failed,
         "항목 없음: top/bin/ffmpeg"},
        {"a manifest path twice", tar_member("top/bin/ffmpeg", ffmpeg) + tar_member("top/bin/ffmpeg", ffmpeg) + probe,
         Code::invalid_file},
        {"a symbolic link", tar_member("top/bin/ffmpeg", "", '2', "/usr/bin/ffmpeg") + probe, Code::invalid_file},
        {"a hard link", tar_member("top/bin/ffmpeg", "", '1', "top/bin/ffprobe") + probe, Code::invalid_file},
        {"a folder", tar_member("top/bin/ffmpeg", "", '5') + probe, Code::invalid_file},
        {"one byte over", tar_member("top/bin/ffmpeg", ffmpeg + "x") + probe, Code::invalid_file},
        {"one byte under", tar_member("top/bin/ffmpeg", ffmpeg.substr(1)) + probe, Code::invalid_file},
        {"another digest", tar_member("top/bin/ffmpeg", "g" + ffmpeg.substr(1)) + probe, Code::invalid_file},
        {"no ffprobe", tar_member("top/bin/ffmpeg", ffmpeg), Code::extraction_failed, "항목 없음: top/bin/ffprobe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtractOutcome outcome = extract(tar_xz(c.members), "build.tar.xz");
        if (c.code == Code::installed) {
            ASSERT_TRUE(outcome.result) << outcome.result.error().text;
            EXPECT_EQ(outcome.names, (std::vector<std::string>{"ffmpeg", "ffprobe"}));
            struct stat st{};
            ASSERT_EQ(::stat((temp / ("out-" + std::to_string(runs)) / "ffmpeg").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0755u);
            ASSERT_EQ(::stat((temp / ("out-" + std::to_string(runs)) / "ffprobe").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
        } else {
            ASSERT_FALSE(outcome.result);
            EXPECT_EQ(outcome.result.error().code, c.code);
            EXPECT_EQ(outcome.result.error().text, c.text);
        }
    }
}

TEST_F(FfmpegExtractionTest, TheArchiveNameChoosesTheFormat) {
    const std::string members = tar_member("top/bin/ffmpeg", ffmpeg) + tar_member("top/bin/ffprobe", ffprobe);
    const fs::path tar = temp.write_file("plain.tar", members + std::string(1024, '\0'));
    ASSERT_EQ(testing::run_child({"gzip", "-k", tar.string()}).exit_code, 0);
    EXPECT_TRUE(extract(tar.string() + ".gz", "build.tar.gz").result);

    // Refused by its name before a byte is read: the file is not even bzip2.
    const ExtractOutcome bzip2 = extract(tar, "build.tar.bz2");
    ASSERT_FALSE(bzip2.result);
    EXPECT_EQ(bzip2.result.error(),
              (core::FfmpegInstallState{.code = Code::extraction_failed, .text = "모르는 압축 형식: build.tar.bz2"}));

    const fs::path zip_folder = temp.make_folder("zip");
    temp.write_file("zip/top/bin/ffmpeg", ffmpeg);
    temp.write_file("zip/top/bin/ffprobe", ffprobe);
    ASSERT_EQ(testing::run_child({"zip", "-q", "-r", "../build.zip", "top"}, {.working_folder = zip_folder.string()}).exit_code, 0);
    const ExtractOutcome zipped = extract(temp / "build.zip", "build.zip");
    ASSERT_TRUE(zipped.result) << zipped.result.error().text;
    EXPECT_EQ(zipped.names, (std::vector<std::string>{"ffmpeg", "ffprobe"}));

    pinned.add_file("top/LICENSE.txt", "LICENSE.txt", "license", false);
    const ExtractOutcome lacking = extract(temp / "build.zip", "build.zip");
    ASSERT_FALSE(lacking.result);
    EXPECT_EQ(lacking.result.error().code, Code::extraction_failed);
    EXPECT_TRUE(lacking.result.error().text.starts_with("top/LICENSE.txt (")) << lacking.result.error().text;
}

// A reader of a large entry that asks for the cancel once it handed out its
// first chunk: the extraction stops after that chunk.
TEST_F(FfmpegExtractionTest, ACancelInsideALargeEntryStopsAfterTheCurrentChunk) {
    struct CancellingReader final : core::ByteReader {
        std::atomic<bool>& cancel;
        std::uint64_t left = 3 * 1024 * 1024;
        explicit CancellingReader(std::atomic<bool>& flag) : cancel(flag) {}
        core::FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
            const std::size_t n = std::min<std::uint64_t>(into.size(), left);
            std::fill_n(into.begin(), n, std::uint8_t{'f'});
            left -= n;
            cancel = true;
            return n;
        }
    } reader(cancel);
    const core::FfmpegManifestFile big{.archive_path = "top/bin/ffmpeg", .name = "ffmpeg", .sha256 = "", .size = 3 * 1024 * 1024, .executable = true};
    const fs::path out = temp.make_folder("out");
    auto folder = OwnedFolder::open(out.string(), base::UniqueFd(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), "out");
    ASSERT_TRUE(folder);
    const InstallStep result = extract_archive_entry(reader, big, *folder, cancel);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::cancelled);
    EXPECT_EQ(fs::file_size(out / "ffmpeg"), 1024u * 1024u);
}

// The build the install tests use, packed by the system's tools, comes out whole.
TEST_F(FfmpegExtractionTest, ARealBuildPackedByTarAndZipIsExtracted) {
    const testing::FfmpegBuildFiles build;
    for (std::string_view extension : {"tar.xz", "zip"}) {
        SCOPED_TRACE(extension);
        testing::TempFolder work;
        std::string name;
        const std::string bytes = testing::pack_ffmpeg_build(work, build, extension, name);
        testing::OwnedFfmpegManifest real;
        testing::pin_ffmpeg_build(real, build, name, bytes);
        pinned.files = real.files;
        pinned.manifest.files = pinned.files;
        const ExtractOutcome outcome = extract(work / name, name);
        ASSERT_TRUE(outcome.result) << outcome.result.error().text;
        EXPECT_EQ(outcome.names, (std::vector<std::string>{"LICENSE.txt", "ffmpeg", "ffprobe"}));
    }
}

} // namespace
} // namespace vorna::platform
