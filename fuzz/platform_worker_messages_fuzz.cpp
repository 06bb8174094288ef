// The engine worker's messages as either side reads them: any byte stream,
// cut into payloads by the reader, each decoded as a request and as a reply.
// Whatever decodes must encode back to the very payload it came from.
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/engine_worker/worker_protocol.h"

using namespace vorna::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view stream = vorna::fuzz::as_text(data, size);
    MessageReader reader(1 << 16);
    // Fed in two pieces, so frames that straddle a read are met too.
    reader.append(stream.substr(0, size / 2));
    reader.append(stream.substr(size / 2));
    std::size_t taken = 0;
    for (;;) {
        auto payload = reader.next();
        if (!payload || !*payload) break;
        taken += 4 + (*payload)->size();
        vorna::fuzz::require(taken <= size, "the reader gives no more than it was given");
        if (const auto request = decode_request(**payload))
            vorna::fuzz::require(encode_request(*request).substr(4) == **payload, "a request encodes back alike");
        if (const auto reply = decode_reply(**payload))
            vorna::fuzz::require(encode_reply(*reply).substr(4) == **payload, "a reply encodes back alike");
    }
    return 0;
}
