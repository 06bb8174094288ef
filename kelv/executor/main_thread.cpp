#include "kelv/executor/main_thread.h"

#include <cstdio>
#include <cstdlib>

namespace kelv::detail {

void main_thread_rule_broken(std::string_view what) {
    std::fprintf(stderr,
                 "kelv: %.*s off the main thread; hand the work to the main thread with "
                 "foreground_executor().post or a foreground task\n",
                 static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace kelv::detail
