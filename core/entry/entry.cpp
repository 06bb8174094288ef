#include "core/entry/entry.h"

#include "base/utf8.h"
#include "core/path/path.h"

namespace vorna::core {

Entry Entry::make(std::string_view path, bool is_file) {
    Entry entry;
    entry.path = std::string(path);
    entry.hidden = entry.name().starts_with('.');
    entry.is_file = is_file;
    // Named by its bytes; a name that is not UTF-8 shows U+FFFD where a byte does not read.
    if (!base::is_valid_utf8(entry.name())) entry.set_display_name(base::utf8_lossy(entry.name()));
    return entry;
}

std::string_view Entry::name_with_rare_fields() const {
    if (const OptionalText& kept = rare_.name()) return *kept;
    return path_file_name(path);
}

void Entry::set_name(std::string name) {
    if (name == path_file_name(path)) {
        rare_.set_name(std::nullopt);
    } else {
        rare_.set_name(std::move(name));
    }
}

bool Entry::operator==(const Entry& other) const {
    return path == other.path && name() == other.name() && is_file == other.is_file && hidden == other.hidden &&
           kind_label == other.kind_label && size == other.size && modified == other.modified &&
           created == other.created && last_used == other.last_used && added() == other.added() &&
           display_name() == other.display_name() && version() == other.version() &&
           description() == other.description() && trash_identity() == other.trash_identity() &&
           original_location() == other.original_location();
}

}  // namespace vorna::core
