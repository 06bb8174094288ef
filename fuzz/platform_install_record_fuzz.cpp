// The record of a handed-over install, read back from the data folder at
// the next start: whatever it holds, a plan read from it names absolute
// places for everything the worker moves, and an executable and a token.
#include "fuzz/fuzz_input.h"
#include "platform/update/install_worker.h"

using namespace vorna::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<InstallPlan> plan = parse_install_record(vorna::fuzz::as_text(data, size));
    if (!plan) return 0;
    for (const std::filesystem::path* path : {&plan->install, &plan->stage, &plan->candidate, &plan->profile, &plan->cache})
        vorna::fuzz::require(path->is_absolute(), "the worker's places are absolute");
    vorna::fuzz::require(!plan->executable.empty() && !plan->token.empty(), "an executable and a token");
    vorna::fuzz::require(!plan->resume, "a record never asks for a resumed run itself");
    return 0;
}
