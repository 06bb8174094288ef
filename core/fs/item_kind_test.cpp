#include "core/fs/item_kind.h"

#include <gtest/gtest.h>

#include "core/fs/work_folder.h"

namespace vorna::core {
namespace {

TEST(Fingerprint, WritesShortestPlainDecimalsAndZeroForFolders) {
    EXPECT_EQ(fingerprint_text(FsItemKind::File, std::nullopt, 12.5, 42), "File:0:12.5:42");
    EXPECT_EQ(fingerprint_text(FsItemKind::Folder, 1700000000.0, 1700000000.25, 4096), "Folder:1700000000:1700000000.25:0");
    EXPECT_EQ(fingerprint_text(FsItemKind::Link, 1e-7, 1e21, 3), "Link:0.0000001:1000000000000000000000:3");
    EXPECT_EQ(plain_shortest_decimal(0.1), "0.1");
}

// Journal records written by earlier runs keep identities in this form.
TEST(FileIdentity, TextIsDeviceColonInodeInDecimal) {
    EXPECT_EQ(identity_text({0, 0}), "0:0");
    EXPECT_EQ(identity_text({2049, 131074}), "2049:131074");
    EXPECT_EQ(identity_text({UINT64_MAX, 1}), "18446744073709551615:1");
}

TEST(EpochSeconds, RefusesTimesBefore1970AndBadNanoseconds) {
    EXPECT_EQ(epoch_seconds(-1, 0), std::nullopt);
    EXPECT_EQ(epoch_seconds(1, 1'000'000'000), std::nullopt);
    EXPECT_EQ(epoch_seconds(10, 500'000'000), 10.5);
}

TEST(WorkFolderName, NewNamesAreRecognisedAndDistinct) {
    const std::string a = new_work_folder_name(), b = new_work_folder_name();
    EXPECT_EQ(a.size(), 44u);
    EXPECT_TRUE(a.starts_with(".vorna-work-"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(is_work_folder_name(a));
}

TEST(WorkFolderName, RecognitionRules) {
    const std::string digits(32, 'A');
    EXPECT_TRUE(is_work_folder_name(".VORNA-WORK-" + digits));
    EXPECT_FALSE(is_work_folder_name(".vorna-work-" + digits.substr(1)));
    EXPECT_FALSE(is_work_folder_name(".vorna-work-" + digits + "0"));
    EXPECT_FALSE(is_work_folder_name(".vorna-work-g" + digits.substr(1)));
    EXPECT_FALSE(is_work_folder_name(".vorna-work-\xFF" + digits.substr(1)));
}

} // namespace
} // namespace vorna::core
