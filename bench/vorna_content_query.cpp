// vorna-content-query [--rows] DATA DIR TEXT: the content-query job of
// vorna-jobs in a process of its own, linked only against what the query
// calls, so that a fresh query's time is the query's and not the start-up of
// the job runner's other libraries (PDF, pictures, archives, cryptography).
#include <string_view>
#include <vector>

#include "bench/content_query_job.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return vorna::bench::content_query_job(args);
}
