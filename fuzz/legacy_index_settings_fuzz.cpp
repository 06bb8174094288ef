// The earlier index settings and a previous install's profile files: the
// parsers end on any text, and what they give holds to their promises
// (absolute paths without trailing separators, links with a name and target).
#include "content/index/legacy_index.h"
#include "core/json/json_reader.h"
#include "core/migration/previous_install.h"
#include "fuzz/fuzz_input.h"

using namespace vorna;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    if (auto value = core::json::parse_json_value(text)) {
        (void)content::legacy_settings_field(*value, "Roots");
        (void)content::legacy_settings_field(*value, "Excluded");
    }
    if (auto favorites = core::parse_legacy_favorites(text))
        for (const std::string& path : *favorites)
            fuzz::require(!path.empty() && (path == "/" || !path.ends_with('/')), "a favourite is a trimmed path");
    if (auto links = core::parse_legacy_quick_links(text))
        for (const core::QuickLink& link : *links)
            fuzz::require(!link.name.empty() && !link.target.empty(), "a link keeps its name and target");
    (void)core::parse_legacy_index_settings(text);
    (void)content::sqlite_file_uri(text);
    return 0;
}
