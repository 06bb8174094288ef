#include "core/update/update_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "core/digest/sha256.h"
#include "core/json/json_reader.h"
#include "core/update/package_unpacker.h"
#include "core/update/package_verification.h"
#include "core/update/signed_feed.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

const std::string base = "http://127.0.0.1:8123";

TEST(UpdateFixture, ALinuxFixtureVerifiesAndUnpacksAsTheRealReadersWant) {
    testing::TempFolder temp;
    temp.write_file("work/package.pkg", "left from a failed run");
    temp.make_folder("work/source/old");
    const auto fixture = build_update_fixture({.version = "9.0.0", .build = 10, .latest_build = 10}, base, "dev",
                                              temp.make_folder("work"));
    ASSERT_TRUE(fixture) << fixture.error().display_text();
    const std::string path = "/releases/9.0.0/Vorna-9.0.0-10.tar.gz";
    ASSERT_EQ(fixture->routes.size(), 3u);
    ASSERT_TRUE(fixture->routes.contains(path));
    EXPECT_FALSE(std::filesystem::exists(temp / "work/source")) << "the work folder is emptied again";
    EXPECT_EQ(fixture->sources.feed_url, base + "/update-feed.json");
    EXPECT_EQ(fixture->routes.at("/policy"),
              R"({"schemaVersion":1,"appId":"vorna","platform":"linux","latestVersion":"9.0.0","latestBuild":10,"updateType":"optional","minSupportedBuild":0,"storeUrl":null})");

    const auto releases = verify_feed(fixture->routes.at("/update-feed.json"), fixture->sources.keys,
                                      fixture->sources.feed_url, update_system_linux, 0, false);
    ASSERT_TRUE(releases) << releases.error();
    ASSERT_EQ(releases->size(), 1u);
    const auto package = find_release_package(*releases, "9.0.0", 10);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->url, base + path);
    const std::string& bytes = fixture->routes.at(path);
    EXPECT_EQ(package->bytes, bytes.size());
    EXPECT_EQ(package->sha256, sha256_hex(bytes));
    EXPECT_EQ(releases->front().notes.at("ko"), "Vorna 9.0.0 시험 노트");

    const auto archive = temp.write_file("p.tar.gz", bytes);
    const auto listing = testing::run_child({"tar", "-tzvf", archive.string()});
    EXPECT_EQ(listing.exit_code, 0) << listing.err;
    EXPECT_NE(listing.out.find("vorna-dev-9.0.0-linux-x64/\n"), std::string::npos) << listing.out;
    EXPECT_LT(listing.out.find("vorna-dev-9.0.0-linux-x64/\n"), listing.out.find("bin/vorna-dev")) << "the top folder first";
    EXPECT_NE(listing.out.find("-rwxr-xr-x"), std::string::npos) << listing.out;

    // The fake app passes every check of a matching development installation.
    const UpdatePlatform platform{.channel = 1};
    base::UniqueFd fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(verify_package_file(fd.get(), *package));
    const auto stage = temp.make_folder("stage");
    const auto root = unpack_package(fd.get(), stage, platform, "9.0.0");
    ASSERT_TRUE(root) << root.error().display_text();
    const BuildIdentity expected = expected_build_identity("1.1.9", 42, platform, fixture->sources);
    EXPECT_TRUE(verify_unpacked_app(*root, platform, expected, "9.0.0", 10));

    const auto wrong = build_update_fixture({.version = "9.0.0", .build = 10, .wrong_identity = true}, base, "dev",
                                            temp / "work");
    ASSERT_TRUE(wrong);
    const auto wrong_archive = temp.write_file("w.tar.gz", wrong->routes.at(path));
    base::UniqueFd wrong_fd(::open(wrong_archive.c_str(), O_RDONLY | O_CLOEXEC));
    const auto wrong_root = unpack_package(wrong_fd.get(), temp.make_folder("wrong"), platform, "9.0.0");
    ASSERT_TRUE(wrong_root);
    EXPECT_EQ(verify_unpacked_app(*wrong_root, platform, expected, "9.0.0", 10).error().display_text(),
              "묶음 신원이 다름");
}

TEST(UpdateFixture, ZipPackagesCarryUnixModesAndNoTopEntry) {
    testing::TempFolder temp;
    const auto fixture = build_update_fixture({.version = "2.0.0", .build = 3, .arm64 = true, .os = update_system_windows},
                                              base, "production", temp.make_folder("work"));
    ASSERT_TRUE(fixture);
    const auto archive = temp.write_file("p.zip", fixture->routes.at("/releases/2.0.0/Vorna-2.0.0-3.zip"));
    const auto info = testing::run_child({"zipinfo", archive.string()});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("-rwxr-xr-x  2.0 unx"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Vorna-win32-arm64/Vorna.exe"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("Vorna-win32-arm64/\n"), std::string::npos) << "no entry for the top folder";
    EXPECT_NE(info.out.find("80-Jan-01 00:00"), std::string::npos) << info.out;
    const auto feed = json::parse_json_value(fixture->routes.at("/update-feed.json"));
    ASSERT_TRUE(feed);
    EXPECT_NE(feed->find("payload")->as_string().find("\"windows-arm64\""), std::string::npos);
    EXPECT_EQ(feed->find("signature")->as_string().size(), 88u);
}

} // namespace
} // namespace vorna::core

namespace vorna::core {
namespace {

// The archive as a Windows archiver writes it: every member made on
// MS-DOS/Windows with the read-only and archive attributes.
std::string made_on_windows_read_only(std::string zip) {
    const auto u16 = [&](std::size_t at) { return std::size_t(std::uint8_t(zip[at])) | std::size_t(std::uint8_t(zip[at + 1])) << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    std::size_t at = u32(end + 16);
    for (std::size_t n = u16(end + 10); n > 0; --n) {
        zip[at + 5] = 0; // the host system of "version made by"
        zip[at + 38] = 0x21, zip[at + 39] = zip[at + 40] = zip[at + 41] = 0;
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return zip;
}

TEST(UpdateFixture, ZipPackagesUnpackAndTheirLinksAndCountsAreRefused) {
    testing::TempFolder temp;
    const UpdatePlatform windows{.system = update_system_windows};
    const auto fixture =
        build_update_fixture({.version = "2.0.0", .build = 3, .os = update_system_windows}, base, "production",
                             temp.make_folder("work"));
    ASSERT_TRUE(fixture);
    const auto archive = temp.write_file("p.zip", fixture->routes.at("/releases/2.0.0/Vorna-2.0.0-3.zip"));
    base::UniqueFd fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    const auto root = unpack_package(fd.get(), temp.make_folder("stage"), windows, "2.0.0");
    ASSERT_TRUE(root) << root.error().display_text();
    EXPECT_TRUE(verify_unpacked_app(*root, windows, expected_build_identity("1.0.0", 1, windows, {}), "2.0.0", 3));

    const auto read_only = temp.write_file("r.zip", made_on_windows_read_only(testing::read_file(archive)));
    base::UniqueFd read_only_fd(::open(read_only.c_str(), O_RDONLY | O_CLOEXEC));
    const auto read_only_root = unpack_package(read_only_fd.get(), temp.make_folder("read-only"), windows, "2.0.0");
    ASSERT_TRUE(read_only_root) << read_only_root.error().display_text();
    struct stat status {};
    ASSERT_EQ(::stat((*read_only_root / "Vorna.exe").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u) << "read-only, no execute bits: a plain writable file";
    EXPECT_TRUE(verify_unpacked_app(*read_only_root, windows, expected_build_identity("1.0.0", 1, windows, {}), "2.0.0", 3));
    EXPECT_EQ(unpack_package(fd.get(), temp.make_folder("few"), windows, "2.0.0", {.entries = 3}).error().display_text(),
              "묶음 구성 오류: 항목 수");
    EXPECT_TRUE(std::filesystem::is_empty(temp / "few")) << "refused before anything is written";

    // A link packed as a link.
    temp.write_file("tree/Vorna-win32-x64/Vorna.exe", "x");
    std::filesystem::create_symlink("Vorna.exe", temp / "tree/Vorna-win32-x64/link");
    const auto zipped = testing::run_child({"sh", "-c", "cd '" + (temp / "tree").string() + "' && zip -qry ../l.zip Vorna-win32-x64"});
    ASSERT_EQ(zipped.exit_code, 0) << zipped.err;
    base::UniqueFd link_fd(::open((temp / "l.zip").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(unpack_package(link_fd.get(), temp.make_folder("links"), windows, "2.0.0").error().display_text(),
              "묶음 구성 오류: 링크");
}

} // namespace
} // namespace vorna::core
