#include "content/extract/pdf_text.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "content/extract/extracted_text.h"
#include "content/extract/fd_read.h"

namespace vorna::content {

namespace {

// The library reports damaged documents on standard error; the index
// treats them as documents without text, so those reports are dropped.
void ignore_pdf_message(const std::string&, void*) {}

void silence_pdf_messages() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(ignore_pdf_message, nullptr); });
}

std::unique_ptr<poppler::document> open_document(const std::string& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    silence_pdf_messages();
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size()), "", ""));
    if (!document) return nullptr;
    if (document->is_locked()) {
        document->unlock("", "");
        if (document->is_locked()) return nullptr;
    }
    return document;
}

std::optional<std::string> read_document(base::UniqueFd fd) {
    const auto size = file_size_of(fd.get());
    if (!size || *size > document_size_limit) return std::nullopt;
    return read_up_to(fd.get(), static_cast<std::size_t>(*size));
}

} // namespace

std::optional<core::ThumbnailImage> pdf_first_page_picture(base::UniqueFd fd, std::uint32_t size) {
    const std::optional<std::string> bytes = read_document(std::move(fd));
    if (!bytes) return std::nullopt;
    try {
        const std::unique_ptr<poppler::document> document = open_document(*bytes);
        if (!document || document->pages() < 1) return std::nullopt;
        const std::unique_ptr<poppler::page> page(document->create_page(0));
        if (!page) return std::nullopt;
        // Points are 1/72 inch: the resolution that makes the longer side `size` pixels.
        const poppler::rectf box = page->page_rect();
        const double longer = std::max(box.width(), box.height());
        if (!(longer > 0)) return std::nullopt;
        // A huge page is drawn at a resolution below one dot an inch; a tiny one at most 600.
        const double dpi = std::min(std::max<std::uint32_t>(size, 1) * 72.0 / longer, 600.0);
        poppler::page_renderer renderer;
        renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        renderer.set_image_format(poppler::image::format_argb32);
        const poppler::image drawn = renderer.render_page(page.get(), dpi, dpi);
        if (!drawn.is_valid() || drawn.width() <= 0 || drawn.height() <= 0) return std::nullopt;
        // 32-bit ARGB words lie in memory as blue, green, red, alpha: the thumbnail's order.
        core::ThumbnailImage image{static_cast<std::uint32_t>(drawn.width()), static_cast<std::uint32_t>(drawn.height()), {}};
        const std::size_t row = image.width * 4;
        image.pixels.resize(row * image.height);
        for (std::uint32_t y = 0; y < image.height; ++y)
            std::memcpy(image.pixels.data() + y * row, drawn.const_data() + static_cast<std::size_t>(y) * drawn.bytes_per_row(), row);
        return image;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> pdf_bytes_text(const std::string& bytes) {
    try {
        const std::unique_ptr<poppler::document> document = open_document(bytes);
        if (!document) return std::nullopt;
        std::string text;
        const int pages = document->pages();
        for (int i = 0; i < pages; ++i) {
            std::unique_ptr<poppler::page> page(document->create_page(i));
            if (!page) continue;
            const poppler::byte_array utf8 = page->text().to_utf8();
            if (i > 0) text += '\n';
            text.append(utf8.begin(), utf8.end());
        }
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> extract_pdf_text(base::UniqueFd fd) {
    const std::optional<std::string> bytes = read_document(std::move(fd));
    if (!bytes) return std::nullopt;
    auto text = pdf_bytes_text(*bytes);
    if (!text) return std::nullopt;
    return finish_extracted_text(std::move(*text));
}

} // namespace vorna::content
