#include "core/newitems/new_items.h"

#include "core/fs/write_all.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "core/fs/c_path.h"
#include "core/fs/new_folder.h"
#include "core/newitems/blank_packages.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

namespace {

std::string_view package_of(NewDocumentKind kind) {
    switch (kind) {
    case NewDocumentKind::Word: return blank_word_package();
    case NewDocumentKind::Excel: return blank_workbook_package();
    case NewDocumentKind::PowerPoint: return blank_presentation_package();
    default: return {};
    }
}

// Only the bytes: the copy keeps the permission bits and time of a new file.
FsResult<void> copy_bytes(int source, int target) {
    bool kernel_copy = true;
    for (;;) {
        if (kernel_copy) {
            const ssize_t n = ::copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return {};
            if (errno == EINTR) continue;
            // File systems and file kinds the kernel cannot copy between.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
                return last_os_fail();
            kernel_copy = false;
        }
        char buffer[8192];
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_os_fail();
        if (n == 0) return {};
        if (auto written = write_all(target, std::string_view(buffer, static_cast<std::size_t>(n))); !written)
            return written;
    }
}

// The last component of a path when it is a plain name.
std::optional<std::string> template_name(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return std::string(name);
}

// Creates "data" in a work folder in the target folder, fills it and
// publishes it under the wanted name or the first free numbered variant.
std::expected<std::string, std::string> build_and_publish(const CoreOs& os, UiLanguage language,
                                                          std::string_view folder, std::string_view wanted,
                                                          const std::function<FsResult<void>(int)>& fill) {
    const auto fail = [language](const FsError& error) {
        return std::unexpected(create_error_text(language, error));
    };
    auto target = os.open_path_checked(std::string(folder));
    if (!target) return fail(target.error());
    auto work = WorkFolder::create(os, std::move(*target), std::string(folder));
    if (!work) return fail(work.error());
    auto data = work->create_file("data");
    if (!data) return fail(data.error());
    auto filled = fill(data->get());
    if (filled && ::close(data->release()) != 0) filled = last_os_fail();
    if (!filled) return fail(filled.error());
    auto published = work->publish_unique("data", wanted);
    if (!published) return fail(published.error());
    if (!published->path) return fail(*published->unconfirmed_location);
    return *published->path;
}

} // namespace

NewDocumentType new_document_type(UiLanguage language, NewDocumentKind kind) {
    // A document is named as the New menu's entry that makes it.
    switch (kind) {
    case NewDocumentKind::Word: return {ui_text(language, text::new_word_document), "docx"};
    case NewDocumentKind::Excel: return {ui_text(language, text::new_excel_workbook), "xlsx"};
    case NewDocumentKind::PowerPoint: return {ui_text(language, text::new_powerpoint_presentation), "pptx"};
    case NewDocumentKind::Text: break;
    case NewDocumentKind::Markdown: return {ui_text(language, text::new_markdown_document), "md"};
    case NewDocumentKind::Csv: return {ui_text(language, text::new_csv_document), "csv"};
    }
    return {ui_text(language, text::new_text_document), "txt"};
}

std::string create_error_text(UiLanguage language, const FsError& error) {
    return creation_error_text(language, error);
}

std::expected<std::string, std::string> create_new_document(const CoreOs& os, UiLanguage language,
                                                            std::string_view folder, NewDocumentKind kind) {
    const NewDocumentType type = new_document_type(language, kind);
    const std::string_view content = package_of(kind);
    const std::string name = std::string(type.name) + "." + std::string(type.extension);
    return build_and_publish(os, language, folder, name, [content](int data) { return write_all(data, content); });
}

std::expected<std::string, std::string> create_new_item_file(const CoreOs& os, UiLanguage language,
                                                             std::string_view folder,
                                                             std::string_view template_path) {
    auto path = c_path(template_path);
    if (!path) return std::unexpected(create_error_text(language, path.error()));
    // Non-blocking, so that a FIFO given as a template cannot hang the open.
    base::UniqueFd source(::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!source.valid()) return std::unexpected(create_error_text(language, FsError::last_os()));
    struct stat st{};
    if (::fstat(source.get(), &st) != 0) return std::unexpected(create_error_text(language, FsError::last_os()));
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(ui_text(language, text::template_not_a_file)));
    const auto name = template_name(template_path);
    if (!name) return std::unexpected(std::string(ui_text(language, text::template_name_unknown)));
    const int from = source.get();
    return build_and_publish(os, language, folder, *name, [from](int data) { return copy_bytes(from, data); });
}

} // namespace vorna::core
