// The ops that build a scenario's test folder, run on a real explorer view
// over real folders: what each writes, and that no path outside the run's
// root folder is ever written.
#include "ui/script/fixture_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kelv/testing/png_reader.h"
#include "ui/script/view_step_testing.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class FixtureOps : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override { open(); }
    std::string in_root(std::string_view relative) { return root + "/" + std::string(relative); }
};

TEST_F(FixtureOps, MissingAndMistypedArgumentsFailWithTheirTexts) {
    const struct {
        std::string_view step;
        std::string_view message;
    } cases[] = {
        {R"({"op": "mkdir"})", "path가 없습니다"},
        {R"({"op": "mkdir", "path": 3})", "path가 없습니다"},
        {R"({"op": "write_file", "text": "x"})", "path가 없습니다"},
        {R"({"op": "write_png"})", "path가 없습니다"},
        {R"({"op": "write_tone", "seconds": 0})", "모르는 단계 write_tone"},
        {R"({"op": "chmod", "mode": "644"})", "path가 없습니다"},
        {R"({"op": "chmod", "path": "$ROOT"})", "mode가 8진수 문장이 아닙니다"},
        {R"({"op": "chmod", "path": "$ROOT", "mode": 644})", "mode가 8진수 문장이 아닙니다"},
        {R"({"op": "make_link", "path": "$ROOT/l"})", "path와 target이 필요합니다"},
        {R"({"op": "make_link", "target": "x"})", "path와 target이 필요합니다"},
    };
    for (const auto& c : cases) {
        const StepOutcome outcome = run(c.step);
        EXPECT_FALSE(outcome.ok()) << c.step;
        EXPECT_EQ(outcome.text, c.message) << c.step;
    }
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(FixtureOps, EveryWritingOpRefusesAPathOutsideTheRootAndWritesNothing) {
    temp.make_folder("outside");
    temp.write_file("outside/kept.txt", "precious");
    fs::create_directory_symlink(temp / "outside", temp / "root/escape");
    const std::string beside = root + "-beside";
    const std::string kept = (temp / "outside/kept.txt").string();
    const std::string targets[] = {(temp / "outside/new").string(), root + "/escape/new", beside,
                                   root + "/../outside/new", "root/new"};
    for (const std::string& target : targets) {
        const std::string refused = fmt::format("{}은(는) 시나리오 폴더 밖입니다", target);
        const std::string steps[] = {
            fmt::format(R"({{"op": "mkdir", "path": "{}/deep"}})", target),
            fmt::format(R"({{"op": "write_file", "path": "{}", "text": "x"}})", target),
            fmt::format(R"({{"op": "write_tone", "path": "{}", "seconds": 0}})", target),
            fmt::format(R"({{"op": "write_png", "path": "{}.png"}})", target),
            fmt::format(R"({{"op": "make_link", "path": "{}", "target": "/"}})", target),
        };
        for (const std::string& step : steps) {
            const StepOutcome outcome = run(step);
            EXPECT_FALSE(outcome.ok()) << step;
            EXPECT_TRUE(outcome.text.ends_with("은(는) 시나리오 폴더 밖입니다")) << step << ": " << outcome.text;
            EXPECT_TRUE(outcome.text.starts_with(target)) << step << ": " << outcome.text;
        }
    }
    // A link inside the root that leads out is judged by where it leads.
    for (const std::string& path : {kept, root + "/escape/kept.txt"}) {
        const StepOutcome changed = run(fmt::format(R"({{"op": "chmod", "path": "{}", "mode": "0600"}})", path));
        EXPECT_EQ(changed.text, fmt::format("{}은(는) 시나리오 폴더 밖입니다", path));
        const StepOutcome written = run(fmt::format(R"({{"op": "write_file", "path": "{}"}})", path));
        EXPECT_EQ(written.text, fmt::format("{}은(는) 시나리오 폴더 밖입니다", path));
    }
    EXPECT_EQ(file_text(kept), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp / "outside"), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(beside)));
    EXPECT_FALSE(fs::exists(temp / "root/new"));
}

TEST_F(FixtureOps, MkdirCreatesMissingParentsAndAcceptsAnExistingFolder) {
    const StepOutcome deep = run(R"({"op": "mkdir", "path": "$ROOT/a/b/c"})");
    ASSERT_TRUE(deep.ok()) << deep.text;
    EXPECT_EQ(deep.text, in_root("a/b/c"));
    EXPECT_TRUE(fs::is_directory(in_root("a/b/c")));
    EXPECT_TRUE(run(R"({"op": "mkdir", "path": "$ROOT/a/b/c"})").ok());
    EXPECT_TRUE(run(R"({"op": "mkdir", "path": "$ROOT"})").ok());

    temp.write_file("root/file", "x");
    const StepOutcome over_file = run(R"({"op": "mkdir", "path": "$ROOT/file/sub"})");
    EXPECT_EQ(over_file.text, in_root("file/sub") + ": Not a directory (os error 20)");
    const StepOutcome on_file = run(R"({"op": "mkdir", "path": "$ROOT/file"})");
    EXPECT_EQ(on_file.text, in_root("file") + ": File exists (os error 17)");
}

TEST_F(FixtureOps, WriteFileCreatesOrTruncatesWithTheText) {
    const struct {
        std::string_view step;
        std::string_view content;
    } cases[] = {
        {R"({"op": "write_file", "path": "$ROOT/t.txt", "text": "첫 줄\nsecond"})", "첫 줄\nsecond"},
        {R"({"op": "write_file", "path": "$ROOT/t.txt", "text": "x"})", "x"},
        {R"({"op": "write_file", "path": "$ROOT/t.txt"})", ""},
        {R"({"op": "write_file", "path": "$ROOT/t.txt", "text": 5})", ""},
    };
    for (const auto& c : cases) {
        const StepOutcome outcome = run(c.step);
        EXPECT_TRUE(outcome.ok()) << c.step << ": " << outcome.text;
        EXPECT_EQ(outcome.text, in_root("t.txt"));
        EXPECT_EQ(file_text(in_root("t.txt")), c.content) << c.step;
    }
    const StepOutcome missing = run(R"({"op": "write_file", "path": "$ROOT/none/t.txt"})");
    EXPECT_EQ(missing.text, in_root("none/t.txt") + ": No such file or directory (os error 2)");
}

TEST_F(FixtureOps, WriteToneWritesAMonoPcmWaveOfTheAskedLength) {
    const struct {
        std::string_view seconds;
        std::size_t bytes;
    } cases[] = {
        {R"(, "seconds": 0)", 44},       {R"(, "seconds": -3)", 44},
        {R"(, "seconds": 0.00003)", 46}, {R"(, "seconds": 0.5, "hz": 1000)", 44 + 22050 * 2},
        {"", 44 + 8 * 44100 * 2},
    };
    for (const auto& c : cases) {
        const StepOutcome outcome =
            run(fmt::format(R"({{"op": "write_tone", "path": "$ROOT/tone.wav"{}}})", c.seconds));
        EXPECT_EQ(outcome.text, fmt::format("{} {} bytes", in_root("tone.wav"), c.bytes)) << c.seconds;
        EXPECT_EQ(fs::file_size(in_root("tone.wav")), c.bytes) << c.seconds;
    }
    ASSERT_TRUE(run(R"({"op": "write_tone", "path": "$ROOT/tone.wav", "seconds": 0})").ok());
    const std::string_view header(
        "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\0\0\0\0", 44);
    EXPECT_EQ(file_text(in_root("tone.wav")), header);

    // A second of 441 Hz: the quiet sine peaks at 0.02 of full scale.
    ASSERT_TRUE(run(R"({"op": "write_tone", "path": "$ROOT/tone.wav", "seconds": 1, "hz": 441})").ok());
    const std::string wav = file_text(in_root("tone.wav"));
    ASSERT_EQ(wav.size(), 44u + 88200u);
    EXPECT_EQ(wav.substr(4, 4), std::string_view("\xac\x58\x01\0", 4));
    EXPECT_EQ(wav.substr(40, 4), std::string_view("\x88\x58\x01\0", 4));
    int peak = 0;
    int trough = 0;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                      (static_cast<std::uint8_t>(wav[at + 1]) << 8));
        peak = std::max<int>(peak, sample);
        trough = std::min<int>(trough, sample);
    }
    EXPECT_EQ(peak, 655);
    EXPECT_EQ(trough, -655);

    const StepOutcome missing = run(R"({"op": "write_tone", "path": "$ROOT/none/t.wav"})");
    EXPECT_EQ(missing.text, in_root("none/t.wav") + ": No such file or directory (os error 2)");
}

TEST_F(FixtureOps, WritePngWritesTheTestPictureAndRefusesOtherFormatsBeforeWriting) {
    const StepOutcome written = run(R"({"op": "write_png", "path": "$ROOT/pic.png"})");
    ASSERT_TRUE(written.ok()) << written.text;
    EXPECT_EQ(written.text, in_root("pic.png"));
    const std::optional<kelv::Picture> picture = kelv::read_png(in_root("pic.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 96);
    EXPECT_EQ(picture->height, 96);
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (std::size_t(y) * 96 + std::size_t(x)) * 4;
        return std::vector<int>(picture->rgba.begin() + std::ptrdiff_t(at),
                                picture->rgba.begin() + std::ptrdiff_t(at + 4));
    };
    EXPECT_EQ(pixel(10, 20), (std::vector<int>{20, 40, 160, 255}));
    EXPECT_EQ(pixel(95, 0), (std::vector<int>{190, 0, 160, 255}));

    EXPECT_TRUE(run(R"({"op": "write_png", "path": "$ROOT/PIC.PNG"})").ok());
    const StepOutcome gif = run(R"({"op": "write_png", "path": "$ROOT/pic.gif"})");
    EXPECT_EQ(gif.text, in_root("pic.gif") + ": 모르는 그림 형식입니다");
    EXPECT_FALSE(fs::exists(in_root("pic.gif")));
}

TEST_F(FixtureOps, ChmodSetsThePermissionBitsOfFilesAndFoldersOnly) {
    temp.write_file("root/f.txt", "x");
    temp.make_folder("root/d");
    fs::create_symlink("f.txt", temp / "root/link");
    const struct {
        std::string_view path;
        std::string_view mode;
        std::uint32_t before;
        std::uint32_t after;
    } cases[] = {
        {"f.txt", "0644", 0600, 0644},  {"f.txt", "+755", 0600, 0755},
        {"f.txt", "600", 04755, 04600}, // set-user-id stays
        {"f.txt", "7777", 0600, 0777},  // only the nine bits are taken
        {"d", "0700", 0755, 0700},      {"d", "+0", 0755, 0},
    };
    for (const auto& c : cases) {
        (void)::chmod(in_root(c.path).c_str(), c.before);
        const StepOutcome outcome =
            run(fmt::format(R"({{"op": "chmod", "path": "$ROOT/{}", "mode": "{}"}})", c.path, c.mode));
        EXPECT_EQ(outcome.text, in_root(c.path)) << c.mode;
        EXPECT_EQ(mode_of(in_root(c.path)), c.after) << c.path << " " << c.mode;
    }
    (void)::chmod(in_root("f.txt").c_str(), 0600);
    const StepOutcome link = run(R"({"op": "chmod", "path": "$ROOT/link", "mode": "0777"})");
    EXPECT_FALSE(link.ok());
    EXPECT_FALSE(link.text.starts_with(in_root("link"))) << "the error text alone: " << link.text;
    EXPECT_EQ(mode_of(in_root("f.txt")), 0600u);
}

TEST(ParseOctalMode, AcceptsAPlusAndOctalDigitsThatFitThirtyTwoBits) {
    const struct {
        std::string_view text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0644", 0644},
        {"+755", 0755},
        {"7", 7},
        {"37777777777", UINT32_MAX},
        {"40000000000", std::nullopt},
        {"8", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"-7", std::nullopt},
        {"", std::nullopt},
        {"++7", std::nullopt},
        {"7 ", std::nullopt},
        {"0x7", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_octal_mode(c.text), c.value) << c.text;
}

TEST_F(FixtureOps, MakeLinkCreatesALinkToTheTargetAsWritten) {
    temp.write_file("root/a.txt", "a");
    const StepOutcome made = run(R"({"op": "make_link", "path": "$ROOT/to-a", "target": "a.txt"})");
    EXPECT_EQ(made.text, in_root("to-a"));
    EXPECT_EQ(fs::read_symlink(in_root("to-a")), "a.txt");
    // The target is only read, so it may lie anywhere.
    EXPECT_TRUE(run(R"({"op": "make_link", "path": "$ROOT/to-root", "target": "/"})").ok());
    EXPECT_EQ(fs::read_symlink(in_root("to-root")), "/");
    const StepOutcome taken = run(R"({"op": "make_link", "path": "$ROOT/a.txt", "target": "b"})");
    EXPECT_EQ(taken.text, in_root("a.txt") + ": File exists (os error 17)");
    EXPECT_EQ(file_text(in_root("a.txt")), "a");
}

TEST_F(FixtureOps, ProbesReportWhatThisPlatformSupportsAndLeaveNothingBehind) {
    EXPECT_EQ(run(R"({"op": "probe_symlink"})").text, "링크 가능");
    EXPECT_EQ(run(R"({"op": "probe_symlink"})").text, "링크 가능");
    EXPECT_EQ(run(R"({"op": "probe_hidden"})").text, "SKIP:이 OS는 항목별 숨김 표시가 없어 숨기기 단계를 건너뜁니다");
    EXPECT_EQ(run(R"({"op": "probe_permissions"})").text, "권한 지원");
    EXPECT_TRUE(fs::is_empty(root));
    if (::geteuid() == 0) return; // root may make links in any folder
    (void)::chmod(root.c_str(), 0500);
    const StepOutcome refused = run(R"({"op": "probe_symlink"})");
    (void)::chmod(root.c_str(), 0700);
    EXPECT_TRUE(refused.ok());
    EXPECT_EQ(refused.text,
              "SKIP:이 장비는 링크를 만들 수 없어 가상본 단계를 건너뜁니다: Permission denied (os error 13)");
}

} // namespace
} // namespace vorna::ui
