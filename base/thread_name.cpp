#include "base/thread_name.h"

#include "base/utf8.h"

#include <pthread.h>

namespace vorna::base {

std::string thread_name_for(std::string_view name) {
    constexpr std::size_t limit = 15; // 16 bytes with the terminating zero
    return std::string(cut_at_byte_limit(name, limit));
}

void set_thread_name(std::string_view name) { pthread_setname_np(pthread_self(), thread_name_for(name).c_str()); }

} // namespace vorna::base
