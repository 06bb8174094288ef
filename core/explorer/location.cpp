#include "core/explorer/location.h"

#include "core/naming/fold.h"
#include "core/path/path.h"

namespace vorna::core {

bool Location::same_place(const Location& a, const Location& b) {
    if (a.place.index() != b.place.index()) {
        return false;
    }
    if (const auto* folder = std::get_if<Folder>(&a.place)) {
        return path_key(folder->path) == path_key(std::get<Folder>(b.place).path);
    }
    if (const auto* tag = std::get_if<Tag>(&a.place)) {
        return fold_text(tag->name) == fold_text(std::get<Tag>(b.place).name);
    }
    return true;
}

} // namespace vorna::core
