#include "platform/trash/trash_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

// The local time zone for one test, put back (and re-read) when it ends.
class LocalZone {
public:
    explicit LocalZone(const char* zone) {
        env_.emplace();
        env_->set("TZ", std::string(zone));
        ::tzset();
    }
    ~LocalZone() {
        env_.reset();
        ::tzset();
    }

private:
    std::optional<testing::ScopedEnv> env_;
};

TEST(TrashInfo, RecordsEncodeTheOriginAndTheLocalTime) {
    LocalZone zone("UTC");
    EXPECT_EQ(trash_info_text("/home/u/My File é.txt", 1700000000),
              "[Trash Info]\nPath=/home/u/My%20File%20%C3%A9.txt\nDeletionDate=2023-11-14T22:13:20\n");
}

TEST(TrashInfo, ValuesComeFromTheFirstMatchingLine) {
    EXPECT_EQ(trash_info_value("[Trash Info]\r\nPath=/a\r\nPath=/b\r\n", "Path"), "/a");
    EXPECT_EQ(trash_info_value("Pathx=/a\nPath=\n", "Path"), "");
    EXPECT_EQ(trash_info_value("DeletionDate=1\n", "Path"), std::nullopt);
    EXPECT_EQ(trash_info_value("Path=/last", "Path"), "/last");
}

TEST(TrashInfo, OriginsAreDecodedOnceAndVolumeOriginsStayOnTheVolume) {
    const std::optional<std::string> home;
    const std::optional<std::string> volume = "/media/usb";
    struct Case {
        std::string value;
        std::optional<std::string> top;
        std::optional<std::string> origin;
    };
    const Case cases[] = {
        {"/home/u/My%20File.txt", home, "/home/u/My File.txt"},
        {"/home/u/%2541", home, "/home/u/%41"},            // decoded once only
        {"/C:/x", home, "/C:/x"},                         // no drive letters here
        {"docs/a.txt", home, std::nullopt},                // relative in the home trash
        {"docs/a.txt", volume, "/media/usb/docs/a.txt"},
        {"/media/usb/docs/a.txt", volume, "/media/usb/docs/a.txt"},
        {"../../x", volume, std::nullopt},                 // planted: climbs out
        {"docs/%2E%2E/%2E%2E/x", volume, std::nullopt},    // the same, encoded
        {"/etc/x", volume, std::nullopt},                  // planted: elsewhere
        {"/media/usbx/a", volume, std::nullopt},           // a neighbour is not inside
        {"/media/usb/../etc/x", volume, std::nullopt},
        {"/a%00b", home, std::nullopt},                    // decoded NUL
        {"/a%4", home, std::nullopt},                      // broken escape
        {"/a%FF", home, std::nullopt},                     // not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trash_origin_from_value(c.value, c.top), c.origin) << c.value << " top " << c.top.value_or("-");
    }
}

TEST(TrashInfo, DeletionDatesParseAsLocalTime) {
    LocalZone zone("Europe/Berlin");
    struct Case {
        std::string value;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"2024-01-15T12:00:00", 1705316400},
        {"  2024-01-15T12:00:00  ", 1705316400},
        {"2024-01-15T12:00:00+01:00", std::nullopt},
        {"2024-01-15 12:00:00", std::nullopt},
        {"", std::nullopt},
        {"2024-10-27T02:30:00", 1729989000},  // repeated hour: the earlier instant
        {"2024-03-31T02:30:00", std::nullopt}, // skipped hour
    };
    for (const Case& c : cases) EXPECT_EQ(trash_deletion_time(c.value), c.seconds) << "'" << c.value << "'";
}

TEST(TrashInfo, ReadingRefusesLinksOtherKindsAndOversizedRecords) {
    testing::TempFolder temp;
    temp.write_file("a.trashinfo", "[Trash Info]\nPath=/a\n");
    temp.write_file("big.trashinfo", std::string(max_trash_info_size + 1, 'x'));
    temp.write_file("edge.trashinfo", std::string(max_trash_info_size, 'x'));
    std::filesystem::create_symlink(temp / "a.trashinfo", temp / "link.trashinfo");
    ASSERT_EQ(::mkfifo((temp / "fifo.trashinfo").c_str(), 0600), 0);
    temp.make_folder("folder.trashinfo");
    base::UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(read_trash_info_at(folder.get(), "a"), "[Trash Info]\nPath=/a\n");
    EXPECT_EQ(read_trash_info_at(folder.get(), "edge")->size(), max_trash_info_size);
    for (const char* refused : {"big", "link", "fifo", "folder", "missing"}) {
        EXPECT_EQ(read_trash_info_at(folder.get(), refused), std::nullopt) << refused;
    }
}

} // namespace
} // namespace vorna::platform
