#include "core/transfers/platform_trash.h"

#include "core/text/text_ids.h"

namespace vorna::core {

LocalizedMessage TrashError::message() const {
    const std::string* place = location();
    if (!place) return failure_message(error);
    return LocalizedMessage(text::failure_at_trash_place).with_failure("error", error).with_arg("place", *place);
}

} // namespace vorna::core
