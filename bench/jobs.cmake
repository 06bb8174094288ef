# vorna-jobs, the program's main jobs one per process (vorna_jobs.cpp), for
# the benchmarks and, in a test build, for the test of how it takes its
# arguments (vorna_jobs_test.cpp), which runs it as a shell would.
find_package(PkgConfig REQUIRED)
pkg_check_modules(JOBS_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_executable(vorna-jobs ${CMAKE_CURRENT_LIST_DIR}/vorna_jobs.cpp ${CMAKE_CURRENT_LIST_DIR}/content_query_job.cpp)
target_link_libraries(vorna-jobs PRIVATE core content platform PkgConfig::JOBS_CAIRO)
vorna_apply_flags(vorna-jobs)
if(VORNA_TESTS)
    vorna_test_executable(vorna_jobs_tests core 0 ${CMAKE_CURRENT_LIST_DIR}/vorna_jobs_test.cpp)
    target_compile_definitions(vorna_jobs_tests PRIVATE VORNA_JOBS_PATH="$<TARGET_FILE:vorna-jobs>")
    add_dependencies(vorna_jobs_tests vorna-jobs)
endif()
