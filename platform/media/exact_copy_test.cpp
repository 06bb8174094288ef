#include "platform/media/exact_copy.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "core/digest/sha256.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

class ExactCopyTest : public testing::TempFolderTest {
protected:
    base::UniqueFd destination() {
        return base::UniqueFd(::open((temp / "copy").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    }
};

TEST_F(ExactCopyTest, CopiesOnlyAFileOfTheExpectedSize) {
    const fs::path source = temp.write_file("source", std::string(100'000, 'a'));
    ::mkfifo((temp / "fifo").c_str(), 0600);
    fs::create_symlink(source, temp / "link");
    struct Case {
        const char* name;
        fs::path from;
        std::uint64_t expected;
        std::function<void()> meddle;
        std::string_view error; // empty when the copy succeeds
    };
    const Case cases[] = {
        {"exact size", source, 100'000, {}, {}},
        {"one byte too long", source, 99'999, {}, copy_text::size_differs},
        {"grows during the copy", source, 100'000,
         [&] { std::ofstream(source, std::ios::app) << "more"; }, copy_text::size_differs},
        {"a FIFO", temp / "fifo", 0, {}, core::ui_text(core::UiLanguage::Korean, core::text::not_a_regular_file)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto to = destination();
        auto copied = copy_exact(c.from.string(), to.get(), c.expected, c.meddle);
        if (c.error.empty()) {
            ASSERT_TRUE(copied) << copied.error().display_text();
            EXPECT_EQ(testing::read_file(temp / "copy"), testing::read_file(c.from));
        } else {
            ASSERT_FALSE(copied);
            EXPECT_EQ(copied.error().message, c.error);
        }
    }
    auto to = destination();
    EXPECT_EQ(copy_exact((temp / "link").string(), to.get(), 100'004).error().code, ELOOP);
}

TEST_F(ExactCopyTest, HashesRegularFilesOnly) {
    const std::string empty_digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const fs::path empty = temp.write_file("empty", "");
    const fs::path big = temp.write_file("big", std::string(3 * 1024 * 1024 + 7, 'b'));
    fs::create_symlink(empty, temp / "link");
    ::mkfifo((temp / "fifo").c_str(), 0600);
    EXPECT_EQ(hash_file_sha256(empty.string()), (FileDigest{0, empty_digest}));
    const auto digest = hash_file_sha256(big.string());
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size, 3u * 1024 * 1024 + 7);
    EXPECT_EQ(digest->sha256_hex, core::sha256_hex(testing::read_file(big)));
    EXPECT_EQ(hash_file_sha256((temp / "link").string()), std::nullopt);
    EXPECT_EQ(hash_file_sha256((temp / "fifo").string()), std::nullopt);
    EXPECT_EQ(hash_file_sha256((temp / "missing").string()), std::nullopt);
}

} // namespace
} // namespace vorna::platform
