// PDF files from outside drawn for Quick Look: any bytes give no picture or
// a whole one that fits the asked square.
#include <sys/mman.h>
#include <unistd.h>

#include "content/extract/pdf_text.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::base::UniqueFd fd(::memfd_create("pdf", MFD_CLOEXEC));
    if (!fd.valid()) return 0;
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(fd.get(), data + done, size - done);
        if (wrote <= 0) return 0;
        done += static_cast<std::size_t>(wrote);
    }
    if (::lseek(fd.get(), 0, SEEK_SET) != 0) return 0;
    const auto picture = vorna::content::pdf_first_page_picture(std::move(fd), 64);
    if (picture) {
        vorna::fuzz::require(picture->pixels.size() == std::size_t{picture->width} * picture->height * 4,
                             "four bytes a pixel");
        vorna::fuzz::require(picture->width <= 65 && picture->height <= 65, "fits the square");
    }
    return 0;
}
