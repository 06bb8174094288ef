// Update packages: gzip tar and ZIP bytes unpacked into a scratch stage with small
// limits. Whatever unpacks stays inside the stage's root folder.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/update/package_unpacker.h"
#include "core/update/package_verification.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int package = ::memfd_create("package", MFD_CLOEXEC);
    if (package < 0) return 0;
    for (std::size_t at = 0; at < size;) {
        const ssize_t n = ::write(package, data + at, size - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    // As a Linux package (gzip tar) and as a Windows one (ZIP).
    for (const std::uint8_t system : {update_system_linux, update_system_windows}) {
        char scratch[] = "/tmp/vorna-package-fuzz-XXXXXX";
        if (::mkdtemp(scratch) == nullptr) break;
        const std::filesystem::path stage = scratch;
        const auto unpacked =
            unpack_package(package, stage, {.system = system}, "1.0.0", {.entries = 64, .bytes = 1 << 20});
        if (unpacked) {
            vorna::fuzz::require(unpacked->parent_path() == stage, "the app root lies in the stage");
            const auto files = list_package_files(*unpacked);
            vorna::fuzz::require(files.has_value(), "an unpacked tree holds no link");
        }
        std::error_code error;
        std::filesystem::remove_all(stage, error);
    }
    ::close(package);
    return 0;
}
