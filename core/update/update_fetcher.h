// The transport the updater fetches documents and packages through. The
// program's own runs curl; tests hand in the same one against a loopback
// server.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/update/fetch_error.h"

namespace vorna::core {

using FetchTimeLimit = std::chrono::duration<double>;
using DownloadProgress = std::function<void(std::uint64_t bytes_so_far)>;

class UpdateFetcher {
  public:
    virtual ~UpdateFetcher() = default;
    // The response body, at most max_bytes long.
    virtual std::expected<std::string, FetchError> fetch_bytes(std::string_view url, std::string_view accept,
                                                               std::uint64_t max_bytes,
                                                               FetchTimeLimit time_limit) const = 0;
    // The body written to destination, reporting its size as it grows; a
    // stop requested on `stop` ends the transfer within a moment.
    virtual std::expected<void, FetchError> download_to_file(std::string_view url,
                                                             const std::filesystem::path& destination,
                                                             std::uint64_t max_bytes, FetchTimeLimit time_limit,
                                                             const DownloadProgress& progress,
                                                             std::stop_token stop) const = 0;
};

} // namespace vorna::core
