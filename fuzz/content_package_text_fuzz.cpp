// Packaged documents from outside: the ZIP directory and members of a file
// read as every package kind. The input goes through a memory file, as the
// reader takes descriptors.
#include <sys/mman.h>
#include <unistd.h>

#include "base/utf8.h"
#include "content/extract/package_text.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const char* extension : {"docx", "xlsx", "pptx", "odt"}) {
        const int fd = ::memfd_create("package", MFD_CLOEXEC);
        if (fd < 0) return 0;
        if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
            ::close(fd);
            return 0;
        }
        const auto text = vorna::content::extract_package_text(extension, vorna::base::UniqueFd(fd));
        if (text) vorna::fuzz::require(vorna::base::is_valid_utf8(*text), "package text is UTF-8");
    }
    return 0;
}
