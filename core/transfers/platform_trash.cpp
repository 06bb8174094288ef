#include "core/transfers/platform_trash.h"

#include "core/text/text_ids.h"

namespace vorna::core {

LocalizedMessage TrashError::message() const {
    const std::string* place = location();
    if (!place) return failure_message(error);
    return LocalizedMessage(text::failure_at_trash_place).with_failure("error", error).with_arg("place", *place);
}

bool PlatformTrash::serves(std::string_view) const { return true; }

// A Trash that can take every item never has an original it must delete.
FsResult<void> PlatformTrash::delete_for_good(std::string_view, std::string_view) const {
    return text_fail(ErrorKind::Unsupported, text::trash_other_device);
}

} // namespace vorna::core
