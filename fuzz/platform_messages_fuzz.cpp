// What other processes hand the program: a single-instance message as read
// from its socket, and the launcher's lifeline description. The input is
// tried as both.
#include "fuzz/fuzz_input.h"
#include "platform/app_env/single_instance.h"
#include "platform/app_env/stop_sequence.h"

#include "base/utf8.h"

using namespace vorna::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorna::fuzz::as_text(data, size);

    if (auto message = decode_instance_message(input)) {
        vorna::fuzz::require(!input.empty() && input.front() == '\x01', "a message starts with its marker");
        if (message->payload) {
            vorna::fuzz::require(!message->payload->empty() && message->payload->size() <= longest_instance_payload,
                                 "a payload is 1 to 32768 bytes");
            vorna::fuzz::require(vorna::base::is_valid_utf8(*message->payload), "a payload is UTF-8");
            vorna::fuzz::require(!message->quit, "a quit request carries no launch payload");
        }
    }

    if (auto fields = parse_launcher_lifeline(input)) {
        vorna::fuzz::require(fields->launcher != 0, "a lifeline names a launcher");
        vorna::fuzz::require(fields->fd >= 0 && fields->change_seconds >= 0 && fields->change_nanoseconds >= 0,
                             "lifeline numbers are not negative");
    }
    return 0;
}
