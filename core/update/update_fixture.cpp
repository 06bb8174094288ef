#include "core/update/update_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstring>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/archive/zip_writer.h"
#include "core/digest/sha256.h"
#include "core/fs/bounded_read.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/update/feed_signing.h"
#include "core/update/package_verification.h"
#include "core/update/platform_names.h"
#include "core/update/signed_feed.h"

namespace vorna::core {

namespace {

#ifdef VORNA_UPDATE_TEST_KEY
// The test key's seed: trusted only where a development build is told to trust it.
constexpr std::array<std::uint8_t, 32> test_seed = {0x76, 0x6f, 0x72, 0x6e, 0x61, 0x2d, 0x74, 0x65, 0x73, 0x74, 0x2d,
                                                    0x66, 0x65, 0x65, 0x64, 0x2d, 0x6b, 0x65, 0x79, 0x2d, 0x30, 0x31,
                                                    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa};

const FeedSigningKey* test_key() {
    static const FeedSigningKey key = signing_key_from_seed(test_seed);
    return &key;
}
#else
// A build for users carries no key whose secret half is in the source.
const FeedSigningKey* test_key() { return nullptr; }
#endif

std::string_view os_name(std::uint8_t os) {
    return os == update_system_macos ? "macos" : os == update_system_windows ? "windows" : "linux";
}

std::string compact(json::JsonObject members) {
    return json::to_json_compact(json::JsonValue(std::move(members))).value_or("");
}

json::JsonMember member(std::string key, json::JsonValue value) { return {.key = std::move(key), .value = std::move(value)}; }

// The fixture's programs: 256 bytes that are all header, enough for the
// package check to read the platform's executable format and machine.
std::string fake_executable(const UpdatePlatform& platform) {
    std::string program(256, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) program[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const auto put16 = [&](std::size_t at, std::uint16_t v) {
        program[at] = static_cast<char>(v & 0xff);
        program[at + 1] = static_cast<char>(v >> 8);
    };
    const bool arm = platform.arch == 1;
    if (platform.system == update_system_macos) {
        put32(0, 0xFEEDFACF);
        put32(4, arm ? 0x0100000C : 0x01000007);
    } else if (platform.system == update_system_windows) {
        program[0] = 'M', program[1] = 'Z';
        put32(0x3C, 0x80);
        program[0x80] = 'P', program[0x81] = 'E';
        put16(0x84, arm ? 0xAA64 : 0x8664);
    } else {
        program[0] = 0x7f, program[1] = 'E', program[2] = 'L', program[3] = 'F', program[4] = 2;
        put16(18, arm ? 183 : 62);
    }
    return program;
}

// One GNU tar header block.
std::array<char, 512> tar_header(std::string_view name, char type, std::uint32_t mode, std::uint64_t size) {
    std::array<char, 512> block{};
    std::memcpy(block.data(), name.data(), std::min<std::size_t>(name.size(), 100));
    std::snprintf(block.data() + 100, 8, "%07o", mode);
    std::snprintf(block.data() + 108, 8, "%07o", 0u);
    std::snprintf(block.data() + 116, 8, "%07o", 0u);
    std::snprintf(block.data() + 124, 12, "%011llo", static_cast<unsigned long long>(size));
    std::snprintf(block.data() + 136, 12, "%011o", 0u);
    block[156] = type;
    std::memcpy(block.data() + 257, "ustar ", 6);
    block[263] = ' ';
    block[264] = '\0';
    std::memset(block.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (const char c : block) sum += static_cast<unsigned char>(c);
    std::snprintf(block.data() + 148, 8, "%07o", sum); // seven digits and a NUL
    return block;
}

class TarGzWriter {
  public:
    explicit TarGzWriter(int fd) : fd_(fd) {
        deflateInit2(&stream_, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        header_.os = 255;
        deflateSetHeader(&stream_, &header_);
    }
    ~TarGzWriter() { deflateEnd(&stream_); }

    FsResult<void> entry(std::string_view name, char type, std::uint32_t mode, std::string_view content) {
        if (name.size() > 100) {
            const std::string text = std::string(name) + '\0';
            if (auto long_name = entry("././@LongLink", 'L', 0644, text); !long_name) return long_name;
        }
        const auto header = tar_header(name, type, mode, content.size());
        if (auto written = put({header.data(), header.size()}, Z_NO_FLUSH); !written) return written;
        if (auto written = put(content, Z_NO_FLUSH); !written) return written;
        const std::size_t padding = (512 - content.size() % 512) % 512;
        return put(std::string(padding, '\0'), Z_NO_FLUSH);
    }

    FsResult<void> finish() { return put(std::string(1024, '\0'), Z_FINISH); }

  private:
    FsResult<void> put(std::string_view bytes, int flush) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        std::array<unsigned char, 16384> out{};
        do {
            stream_.next_out = out.data();
            stream_.avail_out = out.size();
            deflate(&stream_, flush);
            const std::size_t produced = out.size() - stream_.avail_out;
            for (std::size_t at = 0; at < produced;) {
                const ssize_t n = ::write(fd_, out.data() + at, produced - at);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return last_os_fail();
                at += static_cast<std::size_t>(n);
            }
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && stream_.avail_in > 0));
        return {};
    }

    int fd_;
    z_stream stream_{};
    gz_header header_{};
};

FsResult<void> from_zip(const std::expected<void, ZipError>& result) {
    if (result) return {};
    if (result.error().kind == ZipError::Kind::Io) return fs_fail(result.error().error);
    FsError refused = result.error().error;
    refused.kind = ErrorKind::Other;
    return fs_fail(std::move(refused));
}

} // namespace

UpdateSources test_update_sources(std::string_view base_url) {
    std::vector<std::string> keys;
    if (const FeedSigningKey* key = test_key()) keys.push_back(key->public_text());
    return {.keys = std::move(keys),
            .policy_url = std::string(base_url) + "/policy",
            .feed_url = std::string(base_url) + "/update-feed.json"};
}

std::string sign_test_payload(std::string_view bytes) {
    const FeedSigningKey* key = test_key();
    return key != nullptr ? encode_base64(sign_payload(bytes, *key)) : std::string();
}

FsResult<void> write_file_with_mode(const std::filesystem::path& root, std::string_view relative,
                                    std::string_view content, bool executable) {
    const std::filesystem::path path = root / std::string(relative);
    std::error_code error;
    std::filesystem::create_directories(path.has_parent_path() ? path.parent_path() : root, error);
    if (error) return os_fail(error.value());
    base::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) return last_os_fail();
    for (std::string_view rest = content; !rest.empty();) {
        const ssize_t n = ::write(file.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return last_os_fail();
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fchmod(file.get(), executable ? 0755 : 0644) != 0) return last_os_fail();
    return {};
}

FsResult<std::filesystem::path> write_fake_app(const std::filesystem::path& parent, const UpdatePlatform& platform,
                                               std::string_view version, const BuildIdentity& identity) {
    const std::filesystem::path root = parent / package_root_name(platform, version);
    const std::string program = fake_executable(platform);
    for (const std::string& executable : {main_executable_path(platform), explorer_executable_path(platform)})
        if (auto written = write_file_with_mode(root, executable, program, true); !written) return std::unexpected(written.error());
    std::vector<std::pair<std::string, std::string>> resources;
    if (platform.system == update_system_macos)
        resources = {{"Contents/Info.plist", "<plist/>"}, {"Contents/Resources/Vorna.icns", "icns"}};
    else if (platform.system == update_system_windows)
        resources = {{"resources/vorna.ico", "ico"}};
    else
        resources = {{"share/icons/hicolor/1024x1024/apps/vorna.png", "png"}};
    for (const auto& [path, content] : resources)
        if (auto written = write_file_with_mode(root, path, content, false); !written) return std::unexpected(written.error());
    const std::string text = json::to_json_compact(identity).value_or("{}") + "\n";
    if (auto written = write_file_with_mode(root, build_identity_path(platform), text, false); !written)
        return std::unexpected(written.error());
    return root;
}

FsResult<void> write_update_package(const std::filesystem::path& app_root, const std::filesystem::path& package,
                                    bool tar_gz) {
    const std::string top = app_root.filename().string();
    if (top.empty() || !base::is_valid_utf8(top)) return fs_fail(update_failure("이름 없음"));
    base::UniqueFd file(::open(package.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) return last_os_fail();
    auto files = list_package_files(app_root);
    if (!files) return std::unexpected(files.error());
    const auto content_of = [&](const std::string& path) {
        return read_regular_file((app_root / path).native(), std::size_t{1} << 30, FinalLink::refuse);
    };
    const auto mode_of = [&](const std::string& path) -> std::uint32_t {
        struct stat status {};
        return ::stat((app_root / path).c_str(), &status) == 0 ? status.st_mode & 0777 : 0644;
    };
    if (tar_gz) {
        TarGzWriter tar(file.get());
        if (auto added = tar.entry(top + "/", '5', 0755, ""); !added) return added;
        for (const std::string& path : *files) {
            if (path.ends_with('/')) {
                if (auto added = tar.entry(top + "/" + path, '5', 0755, ""); !added) return added;
                continue;
            }
            auto content = content_of(path);
            if (!content) return std::unexpected(content.error());
            if (auto added = tar.entry(top + "/" + path, '0', mode_of(path), *content); !added) return added;
        }
        return tar.finish();
    }
    ZipWriter zip(file.get());
    const DosDateTime epoch{.date = (1 << 5) | 1, .time = 0}; // 1980-01-01 00:00:00
    for (const std::string& path : *files) {
        if (path.ends_with('/')) {
            if (auto added = from_zip(zip.add_folder(top + "/" + path, epoch, 040755)); !added) return added;
            continue;
        }
        auto content = content_of(path);
        if (!content) return std::unexpected(content.error());
        if (auto started = from_zip(zip.start_file(top + "/" + path, epoch, 0100000 | mode_of(path), false)); !started)
            return started;
        if (auto written = zip.write({reinterpret_cast<const std::uint8_t*>(content->data()), content->size()}); !written)
            return written;
    }
    return from_zip(zip.finish());
}

FsResult<UpdateFixture> build_update_fixture(const UpdateFixtureSpec& spec, std::string_view base_url,
                                             std::string_view channel, const std::filesystem::path& work) {
    if (test_key() == nullptr) return fs_fail(update_failure("이 빌드에는 시험 서명 키가 없습니다"));
    UpdateFixture fixture{.sources = test_update_sources(base_url)};
    const bool development = channel != "production";
    BuildIdentity identity = test_build_identity(spec.os != update_system_macos, spec.arm64, development, spec.version,
                                                 spec.build);
    if (spec.wrong_identity) identity.channel = development ? "production" : "dev";
    std::error_code ignored;
    std::filesystem::remove_all(work / "source", ignored);
    const UpdatePlatform platform{.arch = static_cast<std::uint8_t>(spec.arm64 ? 1 : 0),
                                  .channel = static_cast<std::uint8_t>(development ? 1 : 0),
                                  .system = spec.os};
    auto root = write_fake_app(work / "source", platform, spec.version, identity);
    if (!root) return std::unexpected(root.error());
    std::filesystem::remove(work / "package.pkg", ignored);
    if (auto packed = write_update_package(*root, work / "package.pkg", spec.os == update_system_linux); !packed)
        return std::unexpected(packed.error());
    auto package = read_regular_file((work / "package.pkg").native(), std::size_t{1} << 30, FinalLink::refuse);
    if (!package) return std::unexpected(package.error());
    std::filesystem::remove_all(work / "source", ignored);
    std::filesystem::remove(work / "package.pkg", ignored);

    const std::string build = std::to_string(spec.build);
    const std::string path = "/releases/" + spec.version + "/Vorna-" + spec.version + "-" + build + "." +
                             (spec.os == update_system_linux ? "tar.gz" : "zip");
    fixture.routes["/policy"] = compact({member("schemaVersion", 1), member("appId", "vorna"),
                                         member("platform", os_name(spec.os)), member("latestVersion", spec.version),
                                         member("latestBuild", spec.latest_build), member("updateType", spec.update_type),
                                         member("minSupportedBuild", spec.min_supported_build),
                                         member("storeUrl", nullptr)});
    const std::string key = spec.os == update_system_macos
                                ? "macos-universal"
                                : std::string(os_name(spec.os)) + "-" + (spec.arm64 ? "arm64" : "x64");
    json::JsonObject package_object = {member("url", std::string(base_url) + path), member("sha256", sha256_hex(*package)),
                                       member("bytes", static_cast<std::uint64_t>(package->size()))};
    json::JsonObject notes = {member("ko", "Vorna " + spec.version + " 시험 노트"),
                              member("en", "Vorna " + spec.version + " test notes")};
    json::JsonObject packages = {member(key, json::JsonValue(std::move(package_object)))};
    json::JsonObject release = {member("version", spec.version), member("build", spec.build),
                                member("releasedAt", "2026-12-01T00:00:00.000Z"),
                                member("notes", json::JsonValue(std::move(notes))),
                                member("packages", json::JsonValue(std::move(packages)))};
    const std::string payload = compact({member("v", 1), member("app", "vorna"),
                                         member("releases", json::JsonArray{json::JsonValue(std::move(release))})});
    fixture.routes["/update-feed.json"] =
        compact({member("payload", payload), member("signature", sign_test_payload(payload)),
                 member("keyId", key_id(test_key()->public_key))});
    fixture.routes[path] = std::move(*package);
    return fixture;
}

} // namespace vorna::core
