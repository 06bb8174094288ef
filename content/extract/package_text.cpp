#include "content/extract/package_text.h"

#include <algorithm>

#include "base/utf8.h"
#include "content/extract/extracted_text.h"
#include "content/extract/fd_read.h"
#include "content/extract/xml_text.h"
#include "content/extract/zip_package.h"

namespace vorna::content {

namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

using EntryFilter = bool (*)(std::string_view name);

bool open_document_entry(std::string_view name) {
    return name == "content.xml";
}
bool keynote_entry(std::string_view name) {
    return name == "index.apxl";
}
bool pages_entry(std::string_view name) {
    return name == "index.xml";
}
bool word_entry(std::string_view name) {
    return name == "word/document.xml" || name.starts_with("word/header") || name.starts_with("word/footnotes");
}
bool sheet_entry(std::string_view name) {
    return name == "xl/sharedStrings.xml" || (name.starts_with("xl/worksheets/sheet") && name.ends_with(".xml"));
}
bool slide_entry(std::string_view name) {
    return name.size() > 15 && name.starts_with("ppt/slides/slide") && name.ends_with(".xml");
}

EntryFilter filter_for(std::string_view extension) {
    if (extension == "odt" || extension == "ods" || extension == "odp") return open_document_entry;
    if (extension == "key") return keynote_entry;
    if (extension == "pages" || extension == "numbers") return pages_entry;
    if (extension == "docx" || extension == "docm") return word_entry;
    if (extension == "xlsx" || extension == "xlsm") return sheet_entry;
    if (extension == "pptx" || extension == "pptm") return slide_entry;
    return nullptr;
}

} // namespace

std::string natural_name_key(std::string_view name) {
    std::string key;
    key.reserve(name.size() + 8);
    std::size_t at = 0;
    while (at < name.size()) {
        if (!is_ascii_digit(name[at])) {
            key += name[at++];
            continue;
        }
        std::size_t end = at;
        while (end < name.size() && is_ascii_digit(name[end]))
            ++end;
        const std::size_t run = end - at;
        if (run < 8) key.append(8 - run, '0');
        key.append(name.substr(at, run));
        at = end;
    }
    return key;
}

void sort_by_natural_key(std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& name : names)
        keyed.emplace_back(natural_name_key(name), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].second);
}

std::optional<std::string> extract_package_text(std::string_view extension, base::UniqueFd fd) {
    const auto size = file_size_of(fd.get());
    if (!size || *size > document_size_limit) return std::nullopt;
    const auto package = ZipPackage::open(fd.get());
    if (!package) return std::nullopt;
    const EntryFilter accepts = filter_for(extension);
    if (!accepts) return std::nullopt;

    std::vector<std::string> names = package->list_entry_names();
    sort_by_natural_key(names);
    std::string text;
    std::size_t chars = 0;
    for (const auto& name : names) {
        if (!accepts(name)) continue;
        const auto bytes = package->read_entry_capped(name);
        if (!bytes) continue;
        const std::string part = std::string_view(name).starts_with("xl/worksheets/")
                                     ? sheet_xml_text(*bytes, body_text_char_limit)
                                     : xml_text(*bytes, body_text_char_limit);
        text += part;
        text += '\n';
        chars += base::char_count(part) + 1;
        if (chars >= body_text_char_limit) break;
    }
    return text;
}

} // namespace vorna::content
