#include "content/extract/zip_package.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "core/archive/zip_writer.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using testing::TempFolderTest;

class ZipPackageTest : public TempFolderTest {
  protected:
    base::UniqueFd open_file(const std::filesystem::path& path) {
        return base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    }

    // Stores (method 0) the files below `folder` into `archive` with the zip tool.
    void store_folder(const std::filesystem::path& folder, const std::filesystem::path& archive) {
        const auto result = vorna::testing::run_child({"zip", "-q", "-0", "-r", "-X", archive.string(), "."},
                                                      {.working_folder = folder.string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }
};

TEST_F(ZipPackageTest, MembersWithZip64SizesRead) {
    const auto path = temp / "big.docx";
    {
        base::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(out);
        core::ZipWriter zip(out.get());
        const core::DosDateTime time{.date = 0x5A21, .time = 0};
        ASSERT_TRUE(zip.start_file("word/document.xml", time, 0644, true));
        const std::string_view xml = "<w:t>large-file sizes</w:t>";
        ASSERT_TRUE(zip.write(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size())));
        ASSERT_TRUE(zip.start_file("word/header1.xml", time, 0644, false));
        ASSERT_TRUE(zip.finish());
    }
    const base::UniqueFd fd = open_file(path);
    const auto package = ZipPackage::open(fd.get());
    ASSERT_TRUE(package);
    EXPECT_EQ(package->list_entry_names(), (std::vector<std::string>{"word/document.xml", "word/header1.xml"}));
    EXPECT_EQ(package->read_entry_capped("word/document.xml"), "<w:t>large-file sizes</w:t>");
    EXPECT_EQ(package->read_entry_capped("word/document.xml", 5), "<w:t>");
    EXPECT_EQ(package->read_entry_capped("word/header1.xml"), "");
    EXPECT_EQ(package->read_entry_capped("word/missing.xml"), std::nullopt);
}

TEST_F(ZipPackageTest, AMemberThatFailsItsCrcReadsAsMissing) {
    temp.write_file("p/content.xml", "<text:p>original words</text:p>");
    temp.write_file("p/meta.xml", "<meta>kept</meta>");
    store_folder(temp / "p", temp / "letter.odt");
    std::string bytes = testing::read_file(temp / "letter.odt");
    const std::size_t at = bytes.find("original");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'O'; // same length, same place: only the CRC tells
    const auto damaged = temp.write_file("damaged.odt", bytes);

    const base::UniqueFd fd = open_file(damaged);
    const auto package = ZipPackage::open(fd.get());
    ASSERT_TRUE(package);
    EXPECT_EQ(package->read_entry_capped("content.xml"), std::nullopt);
    EXPECT_EQ(package->read_entry_capped("content.xml", 9), "<text:p>O"); // cut before the end: nothing to check
    EXPECT_EQ(package->read_entry_capped("meta.xml"), "<meta>kept</meta>");
}

} // namespace
} // namespace vorna::content
