#include "platform/model_install/model_download.h"

namespace vorna::platform {

std::expected<std::filesystem::path, DownloadError> download_model_file(const ModelFileDownload& /*download*/) {
    return std::unexpected(DownloadError{.kind = DownloadError::Kind::Message,
                                         .message = std::string(model_download_text::no_address)});
}

} // namespace vorna::platform
