#include "ui/listing/thumbnail_cell.h"

#include <algorithm>
#include <cmath>

#include "core/entry/file_kind.h"
#include "kelv/element/media.h"
#include "ui/listing/thumbnail_workers.h"

namespace vorna::ui {

std::optional<kelv::AnyElement> entry_thumbnail_cell(const core::Entry& entry, bool compact, float width, float height) {
    if (!entry.is_file || core::preview_kind_for_name(entry.name()) != core::PreviewKind::Picture) return std::nullopt;
    const float side = compact ? std::max(height, width) : 240.f;
    std::shared_ptr<const kelv::ImageData> image = request_thumbnail(entry.path, entry.name(), entry.modified, side);
    if (!image) return std::nullopt;
    auto picture = kelv::img(std::move(image)).object_fit(kelv::ObjectFit::contain).h(height);
    return compact ? std::move(picture).w(width) : std::move(picture).w_full();
}

} // namespace vorna::ui
