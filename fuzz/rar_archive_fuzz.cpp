// RAR 4 and 5 archives over arbitrary bytes, read through libarchive behind
// our limits: every file header, and the data of every member that is not
// encrypted as far as it goes, as extraction reads them. The input goes
// through a memory file, as the reader takes a path.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/rar_archive.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

// The library asks for read-ahead buffers of sizes taken from a damaged block
// header (up to 2^64 - 3 bytes, seed "huge-read-ahead.rar"); when the
// allocation fails, the member's data ends early and the walk with an error.
// Such requests fail here as they do outside the sanitizer; allocations that
// can succeed still count against the fuzzer's memory limit.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int file = ::memfd_create("rar", MFD_CLOEXEC);
    if (file < 0) return 0;
    if (::ftruncate(file, 0) != 0 || ::pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    const CancelFlag never = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::uint8_t> buffer(8192);
    std::uint64_t total = 0;
    (void)read_rar_archive(path, never, {},
                           [&](std::uint64_t, const MemberInfo& member, ByteReader& reader) -> std::expected<void, ArchiveError> {
                               if (member.encrypted) return {};
                               while (total < (std::uint64_t{64} << 20)) {
                                   auto n = reader.read(buffer);
                                   if (!n) return std::unexpected(ArchiveError::of(ArchiveError::Kind::Unreadable));
                                   if (*n == 0) break;
                                   vorna::fuzz::require(*n <= buffer.size(), "never more than asked");
                                   total += *n;
                               }
                               return {};
                           });
    return 0;
}
