// Path normalisation and the functions that take paths apart. The input is
// two paths split at the first NUL byte.
#include "core/path/path.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorna::fuzz::as_text(data, size);
    const std::size_t split = input.find('\0');
    const std::string_view path = input.substr(0, split);
    const std::string_view base = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    // The normal form is a key, not a path: it is not read again, so only
    // crashes and sanitizer findings count here.
    (void)normalize_path(path);
    (void)path_key(path);
    (void)native_path(path);
    (void)collapse_separators(path);
    (void)path_root_len(path);
    (void)path_file_name(path);
    (void)dotted_extension(path_last_component(path));
    (void)path_parent(path);
    (void)ancestor_chain(path, base);
    (void)hierarchy_columns(path, base);
    (void)join_path(base, path);
    (void)path_within(path, base);
    (void)path_key_within(path, base);
    return 0;
}
