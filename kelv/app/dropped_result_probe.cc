// Compiled by a test that expects the build to fail: each line drops a result that carries
// an error or owns work, and the project's warning flags must turn every one into an error.

#include "kelv/executor/executor.h"
#include "kelv/platform/keystroke.h"

void drop_results(kelv::BackgroundExecutor& background) {
    kelv::parse_keystroke("ctrl-s");
    background.spawn([] { return 1; });
}
