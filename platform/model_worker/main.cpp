// vorna-engine-worker: runs the model libraries for vorna-explorer, which
// starts one per engine with a socket as its standard input and talks to it
// there.
#include "platform/model_worker/worker_service.h"

int main() { return vorna::platform::serve_engine_requests(0); }
