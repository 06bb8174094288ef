// The updater's only way onto the network: the curl program, run with an
// argument list, never a redirect, only https and http, and hard limits of
// size and time that hold even when curl's own do not.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/update/update_fetcher.h"

namespace vorna::platform {

// The arguments both transfers share, before "--url" (which comes last).
std::vector<std::string> build_curl_command(std::string_view program, std::string_view url,
                                            std::uint64_t time_limit_seconds, std::string_view accept);

// The status curl printed: trimmed, an unsigned decimal up to 65535 with an
// optional "+"; an empty text gives 0.
std::optional<std::uint16_t> parse_status_code(std::string_view bytes);

// A package download that moves less than a byte a second for this long has
// stalled: curl gives it up instead of waiting out the whole time limit.
inline constexpr std::chrono::seconds package_stall_limit{30};

class CurlFetcher final : public core::UpdateFetcher {
  public:
    explicit CurlFetcher(std::string program = "curl", std::chrono::seconds stall_limit = package_stall_limit)
        : program_(std::move(program)), stall_limit_(stall_limit) {}

    std::expected<std::string, core::FetchError> fetch_bytes(std::string_view url, std::string_view accept,
                                                             std::uint64_t max_bytes,
                                                             core::FetchTimeLimit time_limit) const override;
    // The watchdog stops curl once the file grows past the cap, the time
    // limit plus 5 seconds has passed or a stop was requested ("취소됨"); a
    // partial file stays for the caller.
    std::expected<void, core::FetchError> download_to_file(std::string_view url,
                                                           const std::filesystem::path& destination,
                                                           std::uint64_t max_bytes, core::FetchTimeLimit time_limit,
                                                           const core::DownloadProgress& progress,
                                                           std::stop_token stop) const override;

  private:
    std::string program_;
    std::chrono::seconds stall_limit_;
};

} // namespace vorna::platform
