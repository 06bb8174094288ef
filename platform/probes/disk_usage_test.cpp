// The disk usage probe on real files: allocated blocks, not lengths, and the
// item itself, never a link's target.
#include "platform/probes/disk_usage.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

TEST(DiskUsageProbe, GivesAllocatedSpaceAndDeviceOfTheItemItself) {
    testing::TempFolder temp;
    const LinuxDiskUsageProbe probe;
    const std::string dense = temp.write_file("dense.bin", std::string(64 * 1024, 'x')).string();
    const std::string sparse = (temp / "sparse.bin").string();
    {
        std::ofstream out(sparse);
        out.seekp(64 * 1024 * 1024);
        out << 'x';
    }
    const std::string link = (temp / "link").string();
    std::filesystem::create_symlink(dense, link);

    ASSERT_TRUE(probe.allocated_size(dense));
    EXPECT_GE(*probe.allocated_size(dense), 64u * 1024);
    EXPECT_LT(*probe.allocated_size(sparse), 64u * 1024 * 1024);
    EXPECT_LT(*probe.allocated_size(link), *probe.allocated_size(dense));

    struct stat st{};
    ASSERT_EQ(::lstat(temp.path().c_str(), &st), 0);
    EXPECT_EQ(probe.device_of(temp.path().string()), static_cast<std::uint64_t>(st.st_dev));
    EXPECT_EQ(probe.device_of("/proc/self"), probe.device_of("/proc"));
    EXPECT_NE(probe.device_of("/proc"), probe.device_of(temp.path().string()));

    EXPECT_FALSE(probe.device_of((temp / "missing").string()));
    EXPECT_FALSE(probe.allocated_size((temp / "missing").string()));
    EXPECT_FALSE(probe.usage_of(std::string("bad\0name", 8)));

    ASSERT_EQ(::link(dense.c_str(), (temp / "again.bin").c_str()), 0);
    const auto usage = probe.usage_of(dense);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->allocated, *probe.allocated_size(dense));
    EXPECT_EQ(usage->links, 2u);
    EXPECT_EQ(usage->inode, probe.usage_of((temp / "again.bin").string())->inode);
}

} // namespace
} // namespace vorna::platform
