// Typed server addresses and the stored recent-servers list: any text is
// either refused or gives an address whose canonical URL reads back as the
// same address.
#include "base/percent_encoding.h"
#include "core/remote/recent_servers.h"
#include "core/remote/remote_address.h"
#include "fuzz/fuzz_input.h"

#include "base/utf8.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);

    if (const auto server = parse_remote_address(text)) {
        const std::string url = format_remote_url(*server);
        vorna::fuzz::require(url.size() <= max_remote_address_size, "a URL is at most 2048 bytes");
        vorna::fuzz::require(!server->host.empty(), "a host is never empty");
        vorna::fuzz::require(parse_remote_address(url) == server, "the URL reads back as the same address");
        vorna::fuzz::require(vorna::base::is_valid_utf8(display_remote_address(*server)), "the shown form is UTF-8");
        for (const auto& segment : server->path)
            vorna::fuzz::require(!segment.empty() && !has_forbidden_address_char(segment), "segments are plain names");
    }
    if (const auto decoded = vorna::base::percent_decode(text))
        vorna::fuzz::require(decoded->size() <= text.size(), "decoding never grows a segment");

    if (text.size() <= max_recent_servers_document) {
        const auto loaded = recent_servers_from_text(text);
        vorna::fuzz::require(loaded.servers.size() <= max_recent_servers, "at most eight recent servers");
        for (const auto& entry : loaded.servers) {
            const auto server = parse_remote_address(entry);
            vorna::fuzz::require(server && server->recent_entry() == entry, "every entry is in its canonical form");
        }
    }
    return 0;
}
