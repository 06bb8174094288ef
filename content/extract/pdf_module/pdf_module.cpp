#include "content/extract/pdf_module/pdf_module.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The library reports damaged documents on standard error; the index treats
// them as documents without text, so those reports are dropped.
void ignore_pdf_message(const std::string&, void*) {}

// Set as the module is loaded, before any thread can read a document.
[[maybe_unused]] const bool silenced = [] {
    poppler::set_debug_error_function(ignore_pdf_message, nullptr);
    return true;
}();

std::unique_ptr<poppler::document> open_document(const char* bytes, size_t size) {
    if (size > static_cast<size_t>(INT_MAX)) return nullptr;
    // poppler keeps the pointer and only reads through it.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes, static_cast<int>(size), "", ""));
    if (!document) return nullptr;
    if (document->is_locked()) {
        document->unlock("", "");
        if (document->is_locked()) return nullptr;
    }
    return document;
}

// A malloc'd copy of `size` bytes, or null.
unsigned char* copy_out(const void* from, size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(std::max<size_t>(size, 1)));
    if (block && size > 0) std::memcpy(block, from, size);
    return block;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int vorna_pdf_interface(void) { return VORNA_PDF_INTERFACE; }

__attribute__((visibility("default"))) int vorna_pdf_text(const char* bytes, size_t size, char** text,
                                                          size_t* length) {
    try {
        const std::unique_ptr<poppler::document> document = open_document(bytes, size);
        if (!document) return 0;
        std::string all;
        const int pages = document->pages();
        for (int i = 0; i < pages; ++i) {
            std::unique_ptr<poppler::page> page(document->create_page(i));
            if (!page) continue;
            const poppler::byte_array utf8 = page->text().to_utf8();
            if (i > 0) all += '\n';
            all.append(utf8.begin(), utf8.end());
        }
        unsigned char* block = copy_out(all.data(), all.size());
        if (!block) return 0;
        *text = reinterpret_cast<char*>(block);
        *length = all.size();
        return 1;
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) int vorna_pdf_first_page(const char* bytes, size_t size,
                                                                uint32_t longer_side, uint32_t* width,
                                                                uint32_t* height, unsigned char** pixels) {
    try {
        const std::unique_ptr<poppler::document> document = open_document(bytes, size);
        if (!document || document->pages() < 1) return 0;
        const std::unique_ptr<poppler::page> page(document->create_page(0));
        if (!page) return 0;
        // Points are 1/72 inch: the resolution that makes the longer side `longer_side` pixels.
        const poppler::rectf box = page->page_rect();
        const double longer = std::max(box.width(), box.height());
        if (!(longer > 0)) return 0;
        // A huge page is drawn at a resolution below one dot an inch; a tiny one at most 600.
        const double dpi = std::min(std::max<uint32_t>(longer_side, 1) * 72.0 / longer, 600.0);
        poppler::page_renderer renderer;
        renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        renderer.set_image_format(poppler::image::format_argb32);
        const poppler::image drawn = renderer.render_page(page.get(), dpi, dpi);
        if (!drawn.is_valid() || drawn.width() <= 0 || drawn.height() <= 0) return 0;
        // 32-bit ARGB words lie in memory as blue, green, red, alpha.
        const size_t row = static_cast<size_t>(drawn.width()) * 4;
        auto* block = static_cast<unsigned char*>(std::malloc(row * static_cast<size_t>(drawn.height())));
        if (!block) return 0;
        for (int y = 0; y < drawn.height(); ++y)
            std::memcpy(block + static_cast<size_t>(y) * row,
                        drawn.const_data() + static_cast<size_t>(y) * static_cast<size_t>(drawn.bytes_per_row()), row);
        *width = static_cast<uint32_t>(drawn.width());
        *height = static_cast<uint32_t>(drawn.height());
        *pixels = block;
        return 1;
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) void vorna_pdf_release(void* block) { std::free(block); }

} // extern "C"
