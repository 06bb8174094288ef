#include "core/entry/entry.h"

#include "core/path/path.h"

namespace vorna::core {

Entry Entry::make(std::string_view path, bool is_file) {
    Entry entry;
    entry.path = std::string(path);
    entry.name = std::string(path_file_name(path));
    entry.hidden = entry.name.starts_with('.');
    entry.is_file = is_file;
    return entry;
}

}  // namespace vorna::core
