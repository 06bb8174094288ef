// The clipboard's file lists: the copied-files text and the URI list. A list
// that reads is encoded again and must read back the same.
#include <algorithm>

#include "core/clipboard/clipboard_files.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    (void)parse_uri_list(text);
    // Reading drops one trailing "/", so only paths without one come back the same.
    const auto comes_back = [](const std::string& path) { return path.size() < 2 || !path.ends_with('/'); };
    if (const auto uri_path = path_from_file_uri(text); uri_path && comes_back(*uri_path))
        vorna::fuzz::require(path_from_file_uri(file_uri_from_path(*uri_path)) == uri_path, "a file URI round trip");
    const auto list = parse_copied_files(text);
    if (!list) return 0;
    vorna::fuzz::require(!list->paths.empty(), "a copied-files list holds a path");
    if (std::all_of(list->paths.begin(), list->paths.end(), comes_back))
        vorna::fuzz::require(parse_copied_files(encode_copied_files(*list)) == list, "a copied-files round trip");
    return 0;
}
