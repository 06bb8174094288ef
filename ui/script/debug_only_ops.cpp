#include "ui/script/debug_only_ops.h"

namespace vorna::ui {

kelv::Task<StepOutcome> run_debug_build_only_step(StepCall) {
    co_return StepOutcome::failed(std::string(debug_build_only_text));
}

} // namespace vorna::ui
