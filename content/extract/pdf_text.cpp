#include "content/extract/pdf_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/shared_library.h"
#include "content/extract/extracted_text.h"
#include "content/extract/fd_read.h"
#include "content/pdf_module_location.h"

namespace vorna::content {

namespace {

std::optional<std::string> read_document(base::UniqueFd fd) {
    const auto size = file_size_of(fd.get());
    if (!size || *size > document_size_limit) return std::nullopt;
    return read_up_to(fd.get(), static_cast<std::size_t>(*size));
}

// Why a file or folder of the module could be replaced by someone the process
// should not take code from, or empty: it must belong to root or to this
// process's effective user, and neither its group nor others may write it.
std::string not_trusted(const struct stat& status, const std::string& path) {
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return path + " belongs to user " + std::to_string(status.st_uid) + ", neither root nor this user";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return path + " may be written by other users";
    return {};
}

// The module file at `path`, opened without following a link and checked
// with its folder, so that the file checked is the one loaded.
std::expected<base::UniqueFd, std::string> open_module_file(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    const base::UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd) return std::unexpected("cannot open " + folder + ": " + std::strerror(errno));
    struct stat status{};
    if (::fstat(folder_fd.get(), &status) != 0) return std::unexpected("cannot read " + folder + ": " + std::strerror(errno));
    if (std::string why = not_trusted(status, folder); !why.empty()) return std::unexpected(why);
    base::UniqueFd fd(::openat(folder_fd.get(), file.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP) return std::unexpected(path + " is a symbolic link");
        return std::unexpected("cannot open " + path + ": " + std::strerror(errno));
    }
    if (::fstat(fd.get(), &status) != 0) return std::unexpected("cannot read " + path + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return std::unexpected(path + " is not a regular file");
    if (std::string why = not_trusted(status, path); !why.empty()) return std::unexpected(why);
    return fd;
}

// The folder of the running program, or empty.
std::string program_folder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

std::expected<PdfModule, std::string> find_module() {
    std::string why;
    if (const std::string folder = program_folder(); !folder.empty()) {
        auto beside = open_pdf_module(folder + "/libvorna-pdf.so");
        if (beside) return beside;
        why = beside.error() + "; ";
    }
    auto built = open_pdf_module(VORNA_PDF_MODULE_BUILT);
    if (built) return built;
    std::fprintf(stderr, "PDF documents cannot be read: %s%s\n", why.c_str(), built.error().c_str());
    return std::unexpected(why + built.error());
}

const PdfModule* module_or_null() {
    const auto& module = pdf_module();
    return module ? &*module : nullptr;
}

} // namespace

std::expected<PdfModule, std::string> open_pdf_module(const std::string& path) {
    auto file = open_module_file(path);
    if (!file) return std::unexpected(file.error());
    // Loaded through the descriptor: the path may name another file by now.
    const std::string descriptor_path = "/proc/self/fd/" + std::to_string(file->get());
    const auto library = base::open_library(descriptor_path, path);
    if (!library) return std::unexpected(library.error());
    // The loader knows the library by the descriptor's name and takes a later
    // open of that name for it: were the number reused, another file would be
    // taken for this one. The descriptor stays open as long as the library.
    (void)file->release();
    decltype(&::vorna_pdf_interface) interface = nullptr;
    if (!base::find_function(*library, "vorna_pdf_interface", interface))
        return std::unexpected(path + " is not the PDF reader module");
    if (interface() != VORNA_PDF_INTERFACE)
        return std::unexpected(path + " is the PDF reader module of interface " + std::to_string(interface()) +
                               ", not " + std::to_string(VORNA_PDF_INTERFACE));
    PdfModule m{};
    if (!base::find_function(*library, "vorna_pdf_text", m.text) ||
        !base::find_function(*library, "vorna_pdf_first_page", m.first_page) ||
        !base::find_function(*library, "vorna_pdf_release", m.release))
        return std::unexpected(path + " lacks a function of the PDF reader module");
    return m;
}

const std::expected<PdfModule, std::string>& pdf_module() {
    static const std::expected<PdfModule, std::string> module = find_module();
    return module;
}

std::optional<core::ThumbnailImage> pdf_first_page_picture(base::UniqueFd fd, std::uint32_t size) {
    const PdfModule* module = module_or_null();
    if (!module) return std::nullopt;
    const std::optional<std::string> bytes = read_document(std::move(fd));
    if (!bytes) return std::nullopt;
    std::uint32_t width = 0, height = 0;
    unsigned char* pixels = nullptr;
    if (module->first_page(bytes->data(), bytes->size(), size, &width, &height, &pixels) != 1) return std::nullopt;
    const std::unique_ptr<unsigned char, decltype(module->release)> owned(pixels, module->release);
    core::ThumbnailImage image{width, height, {}};
    image.pixels.assign(pixels, pixels + std::size_t(width) * height * 4);
    return image;
}

std::optional<std::string> pdf_bytes_text(const std::string& bytes) {
    const PdfModule* module = module_or_null();
    if (!module) return std::nullopt;
    char* text = nullptr;
    std::size_t length = 0;
    if (module->text(bytes.data(), bytes.size(), &text, &length) != 1) return std::nullopt;
    const std::unique_ptr<char, decltype(module->release)> owned(text, module->release);
    return std::string(text, length);
}

std::optional<std::string> extract_pdf_text(base::UniqueFd fd) {
    const std::optional<std::string> bytes = read_document(std::move(fd));
    if (!bytes) return std::nullopt;
    auto text = pdf_bytes_text(*bytes);
    if (!text) return std::nullopt;
    return finish_extracted_text(std::move(*text));
}

} // namespace vorna::content
