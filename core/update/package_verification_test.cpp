#include "core/update/package_verification.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "core/digest/sha256.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

std::string failure(const FsError& error) { return error.display_text(); }

// The first 20 bytes of an ELF executable of that class and machine.
std::string elf(std::uint8_t elf_class, std::uint16_t machine) {
    std::string header(64, '\0');
    header[0] = 0x7f, header[1] = 'E', header[2] = 'L', header[3] = 'F', header[4] = static_cast<char>(elf_class);
    header[18] = static_cast<char>(machine & 0xff), header[19] = static_cast<char>(machine >> 8);
    return header;
}

std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PackageVerification, ReleaseLookupAndPackageFile) {
    const UpdatePackage package{.url = "u", .sha256 = sha256_hex(std::string_view("package")), .bytes = 7};
    const std::vector<Release> releases = {
        {.version = "1.3.0", .build = 43, .package = package},
        {.version = "1.3.0", .build = 43, .package = UpdatePackage{.sha256 = "other"}},
        {.version = "1.4.0", .build = 44},
        {.version = "1.5.0", .build = 45, .package = UpdatePackage{.sha256 = std::string(63, 'a')}},
        {.version = "1.6.0", .build = 46, .package = UpdatePackage{.sha256 = std::string(65, 'a')}},
    };
    EXPECT_EQ(find_release_package(releases, "1.3.0", 43), package) << "the first in feed order";
    EXPECT_EQ(failure(find_release_package(releases, "1.3.0", 42).error()), "피드에 그 릴리스가 없음");
    EXPECT_EQ(failure(find_release_package(releases, "1.4.0", 44).error()), "묶음 없음");
    EXPECT_EQ(failure(find_release_package(releases, "1.5.0", 45).error()), "해시 형식");
    EXPECT_EQ(failure(find_release_package(releases, "1.6.0", 46).error()), "해시 형식");

    testing::TempFolder temp;
    const auto check = [&](const std::string& content, const UpdatePackage& expected) {
        const auto path = temp.write_file("p.pkg", content);
        base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        auto verified = verify_package_file(fd.get(), expected);
        return verified ? std::string() : failure(verified.error());
    };
    EXPECT_EQ(check("package", package), "");
    EXPECT_EQ(check("packagf", package), "묶음 무결성 확인 실패") << "a byte flipped, same size";
    EXPECT_EQ(check("package!", package), "묶음 크기가 다름");
    EXPECT_EQ(check("packag", package), "묶음 크기가 다름");
    UpdatePackage upper = package;
    for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(check("package", upper), "묶음 무결성 확인 실패") << "the feed gives the digest in lower case";
}

TEST(PackageVerification, ExecutableHeaders) {
    std::string universal(8 + 9 * 20, '\0');
    universal[0] = '\xca', universal[1] = '\xfe', universal[2] = '\xba', universal[3] = '\xbe', universal[7] = 9;
    universal[8] = 1, universal[11] = 7; // the first slice is x86-64
    std::string two_slices = universal;
    two_slices[7] = 2;
    std::string pe(128, '\0');
    pe[0] = 'M', pe[1] = 'Z', pe[0x3c] = 0x40, pe[0x40] = 'P', pe[0x41] = 'E', pe[0x44] = '\x64', pe[0x45] = '\x86';
    struct Case {
        const char* what;
        std::string header;
        std::uint8_t os;
        bool arm64, matches;
    };
    const Case cases[] = {
        {"64-bit x86-64 ELF", elf(2, 62), update_system_linux, false, true},
        {"AArch64 ELF", elf(2, 183), update_system_linux, true, true},
        {"AArch64 ELF on x64", elf(2, 183), update_system_linux, false, false},
        {"32-bit ELF", elf(1, 62), update_system_linux, false, false},
        {"19 bytes", elf(2, 62).substr(0, 19), update_system_linux, false, false},
        {"a universal file of 9 slices", universal, update_system_macos, false, false},
        {"a universal file of 2 slices", two_slices, update_system_macos, false, true},
        {"PE x86-64", pe, update_system_windows, false, true},
        {"PE on ARM64", pe, update_system_windows, true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(executable_matches_platform(bytes(c.header), c.os, c.arm64), c.matches) << c.what;
}

TEST(PackageVerification, BuildIdentityRules) {
    const BuildIdentity expected = expected_build_identity("1.1.9", 42, {.channel = 1}, {.feed_url = "http://127.0.0.1/f"});
    const BuildIdentity plain{.channel = "development", .version = "1.3.0", .build = 43, .arch = "x64"};
    struct Case {
        const char* what;
        std::function<void(BuildIdentity&)> change;
        bool matches;
    };
    const Case cases[] = {
        {"nothing optional stated", [](auto&) {}, true},
        {"dev for development", [](auto& p) { p.channel = "dev"; }, true},
        {"another channel", [](auto& p) { p.channel = "beta"; }, false},
        {"production for development", [](auto& p) { p.channel = "production"; }, false},
        {"universal on Linux", [](auto& p) { p.arch = "universal"; }, false},
        {"another build", [](auto& p) { p.build = 44; }, false},
        {"the same feed", [](auto& p) { p.feed = "http://127.0.0.1/f"; }, true},
        {"another feed", [](auto& p) { p.feed = "http://127.0.0.1/g"; }, false},
        {"a policy the build has none of", [](auto& p) { p.policy = "http://127.0.0.1/p"; }, false},
        {"no keys, listed empty", [](auto& p) { p.keys = std::vector<std::string>{}; }, true},
        {"a commit is never compared", [](auto& p) { p.commit = "x"; }, true},
    };
    for (const Case& c : cases) {
        BuildIdentity package = plain;
        c.change(package);
        EXPECT_EQ(build_identity_matches(package, expected, "1.3.0", 43), c.matches) << c.what;
    }
    BuildIdentity keyed = plain, two = expected;
    two.keys = {"a", "b"};
    keyed.keys = {"b", "a"};
    EXPECT_FALSE(build_identity_matches(keyed, two, "1.3.0", 43)) << "keys reordered";
    BuildIdentity mac = plain, on_mac = expected;
    mac.arch = "universal";
    on_mac.os = "macos";
    EXPECT_TRUE(build_identity_matches(mac, on_mac, "1.3.0", 43));
}

TEST(PackageVerification, FileListsAndManifests) {
    testing::TempFolder temp;
    const auto root = temp.make_folder("app");
    temp.write_file("app/bin/vorna", "m");
    temp.write_file("app/b", "b");
    temp.make_folder("app/empty");
    temp.write_file("app/with\nline", "l");
    EXPECT_EQ(list_package_files(root),
              (std::vector<std::string>{"b", "bin/vorna", "empty/", "with\nline"}));
    EXPECT_EQ(list_package_files(temp.make_folder("bare")), std::vector<std::string>{});
    EXPECT_EQ(digest_manifest(root), sha256_hex(std::string_view("b")) + "  b\n" + sha256_hex(std::string_view("m")) +
                                         "  bin/vorna\n")
        << "no empty folder, no name with a line feed";

    const UpdatePlatform linux{};
    EXPECT_TRUE(check_file_list(root, linux)) << "no list is accepted";
    temp.write_file("app/vorna-files.json", R"(["b","bin/vorna","empty/","vorna-files.json","with\nline"])");
    EXPECT_TRUE(check_file_list(root, linux));
    temp.write_file("app/vorna-files.json", R"(["bin/vorna","b","empty/","vorna-files.json","with\nline"])");
    EXPECT_EQ(failure(check_file_list(root, linux).error()), "파일 목록이 다름") << "another order";
    temp.write_file("app/vorna-files.json", R"(["b","bin/vorna","empty/","with\nline"])");
    EXPECT_EQ(failure(check_file_list(root, linux).error()), "파일 목록이 다름") << "without itself";
    std::filesystem::create_symlink("b", root / "empty/inside");
    EXPECT_EQ(failure(list_package_files(root).error()), "링크가 있음") << "even a link pointing inside";
}

TEST(PackageVerification, AnUnpackedAppIsCheckedWholly) {
    testing::TempFolder temp;
    const UpdatePlatform linux{};
    const auto root = temp.make_folder("app");
    temp.write_file("app/bin/vorna", elf(2, 62));
    temp.write_file("app/bin/vorna-explorer", elf(2, 62));
    temp.write_file("app/vorna-build.json", R"({"channel":"production","version":"1.3.0","build":43,"arch":"x64","app":"vorna"})");
    const BuildIdentity expected = expected_build_identity("1.2.0", 41, linux, {});
    EXPECT_TRUE(verify_unpacked_app(root, linux, expected, "1.3.0", 43));
    EXPECT_EQ(failure(verify_unpacked_app(root, linux, expected, "1.3.0", 44).error()), "묶음 신원이 다름");
    temp.write_file("app/vorna-files.json", R"(["x"])");
    EXPECT_EQ(failure(verify_unpacked_app(root, linux, expected, "1.3.0", 43).error()), "파일 목록이 다름");
    temp.write_file("app/bin/vorna-explorer", elf(1, 62));
    EXPECT_EQ(failure(verify_unpacked_app(root, linux, expected, "1.3.0", 43).error()), "실행 파일 아키텍처가 다름");
    std::filesystem::remove(root / "bin/vorna-explorer");
    EXPECT_TRUE(verify_unpacked_app(root, linux, expected, "1.3.0", 43).error().is_not_found());
}

} // namespace
} // namespace vorna::core
