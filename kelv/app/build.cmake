# A dropped result that carries an error or owns work must fail every build, not only the
# ones that turn all warnings into errors: compile a probe that drops some with the
# project's own warning flags and expect each drop to be reported as an error.
if(VORNA_TESTS)
    add_test(NAME kelv_dropped_result_fails_the_build
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++23 -fsyntax-only ${VORNA_WARNINGS} -I${PROJECT_SOURCE_DIR}
                     ${CMAKE_CURRENT_LIST_DIR}/dropped_result_probe.cc)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # Clang names the line, not the function: 8 drops a parsed keystroke, 9 a task.
        set(dropped_result_errors
            "probe.cc:8:[0-9]+: error: ignoring return value[^\n]*-Wunused-result.*probe.cc:9:[0-9]+: error: ignoring return value[^\n]*-Wunused-result")
    else()
        set(dropped_result_errors
            "error: ignoring return value of [^\n]*parse_keystroke[^\n]*-Werror=unused-result.*error: ignoring returned value of type [^\n]*Task<int>[^\n]*-Werror=unused-result")
    endif()
    set_tests_properties(kelv_dropped_result_fails_the_build PROPERTIES
        PASS_REGULAR_EXPRESSION "${dropped_result_errors}")
endif()
