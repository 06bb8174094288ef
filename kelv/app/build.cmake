# A dropped result that carries an error or owns work must fail every build, not only the
# ones that turn all warnings into errors: compile a probe that drops some with the
# project's own warning flags and expect each drop to be reported as an error.
if(VORNA_TESTS)
    add_test(NAME kelv_dropped_result_fails_the_build
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++23 -fsyntax-only ${VORNA_WARNINGS} -I${PROJECT_SOURCE_DIR}
                     ${CMAKE_CURRENT_LIST_DIR}/dropped_result_probe.cc)
    set_tests_properties(kelv_dropped_result_fails_the_build PROPERTIES
        PASS_REGULAR_EXPRESSION
        "error: ignoring return value of [^\n]*parse_keystroke[^\n]*-Werror=unused-result.*error: ignoring returned value of type [^\n]*Task<int>[^\n]*-Werror=unused-result")
endif()
