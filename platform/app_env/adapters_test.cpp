#include "platform/app_env/adapters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

mode_t bits_of(const fs::path& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class Adapters : public testing::TempFolderTest {};

TEST_F(Adapters, ModeAndOwnership) {
    const fs::path file = temp.write_file("tool", "x");
    ASSERT_EQ(::chmod(file.c_str(), 04755), 0);
    EXPECT_EQ(mode_and_ownership(file.string()), (ModeAndOwnership{.mode = 04755, .owned = 1}));
    const fs::path folder = temp.make_folder("folder");
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    EXPECT_EQ(mode_and_ownership(folder.string()), (ModeAndOwnership{.mode = 01777, .owned = 1}));
    fs::create_symlink(file, temp / "link");
    const auto link = mode_and_ownership((temp / "link").string());
    EXPECT_TRUE(S_ISLNK(link.mode));
    EXPECT_EQ(link.owned, 2);
    EXPECT_EQ(mode_and_ownership((temp / "missing").string()), (ModeAndOwnership{.mode = 0, .owned = 2}));
    if (::geteuid() == 0) {
        // Root owns everything it may change.
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(file.c_str(), 04755), 0);
        EXPECT_EQ(mode_and_ownership(file.string()), (ModeAndOwnership{.mode = 04755, .owned = 1}));
    }
}

TEST_F(Adapters, SetPermissionBitsKeepsTheSpecialBits) {
    const fs::path folder = temp.make_folder("shared");
    ASSERT_EQ(::chmod(folder.c_str(), 02700), 0);
    ASSERT_TRUE(set_permission_bits(folder.string(), 0755));
    EXPECT_EQ(bits_of(folder), 02755u);
    const fs::path file = temp.write_file("file", "x");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    ASSERT_TRUE(set_permission_bits(file.string(), 07640)) << "a file without read permission still changes";
    EXPECT_EQ(bits_of(file), 0640u) << "the caller's special bits are not taken";
    EXPECT_TRUE(set_permission_bits((temp / "missing").string(), 0600).error().is_not_found());
}

TEST_F(Adapters, SetPermissionBitsRefusesALinkSwappedIn) {
    const fs::path target = temp.write_file("secret", "x");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const fs::path path = temp.write_file("chosen", "x");
    // The chosen file is replaced by a link to another file before the change.
    fs::create_symlink(target, temp / "swap");
    fs::rename(temp / "swap", path);
    auto refused = set_permission_bits(path.string(), 0777);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, base::ErrorKind::Unsupported);
    EXPECT_EQ(bits_of(target), 0600u);

    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(set_permission_bits((temp / "fifo").string(), 0666).error().kind, base::ErrorKind::Unsupported);
    EXPECT_EQ(bits_of(temp / "fifo"), 0600u);
}

TEST(FirstChannelSamples, TakesTheFirstSampleOfEachWholeFrame) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t frame_size;
        std::vector<float> samples;
    } cases[] = {
        {"largest and smallest", {0xFF, 0x7F, 0x00, 0x80}, 2, {0.999969482421875f, -1.0f}},
        {"second channel skipped, short rest ignored",
         {0x00, 0x40, 0xFF, 0x7F, 0x00, 0xC0, 0x01, 0x00, 0x11, 0x22}, 4, {0.5f, -0.5f}},
        {"shorter than a frame", {0x01, 0x02, 0x03}, 4, {}},
        {"nothing", {}, 2, {}},
        {"one sample", {0x01, 0x00}, 2, {1.0f / 32768.0f}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_channel_samples(c.bytes, c.frame_size), c.samples) << c.what;
    }
}

} // namespace
} // namespace vorna::platform
