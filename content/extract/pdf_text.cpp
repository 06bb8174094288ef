#include "content/extract/pdf_text.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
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

} // namespace

std::optional<std::string> pdf_bytes_text(const std::string& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    silence_pdf_messages();
    try {
        std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size()), "", ""));
        if (!document) return std::nullopt;
        if (document->is_locked()) {
            document->unlock("", "");
            if (document->is_locked()) return std::nullopt;
        }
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
    const auto size = file_size_of(fd.get());
    if (!size || *size > document_size_limit) return std::nullopt;
    auto bytes = read_up_to(fd.get(), static_cast<std::size_t>(*size));
    fd.reset();
    if (!bytes) return std::nullopt;
    auto text = pdf_bytes_text(*bytes);
    if (!text) return std::nullopt;
    return finish_extracted_text(std::move(*text));
}

} // namespace vorna::content
