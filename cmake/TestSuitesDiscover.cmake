# Run by ctest: lists the suites of a GoogleTest executable and writes one add_test per suite.

function(brivant_write_test_suites executable list_file timeout environment)
    execute_process(COMMAND "${executable}" --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE result
                    ERROR_VARIABLE errors TIMEOUT 120)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${errors}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(script "")
    foreach(line IN LISTS lines)
        # Suite lines start in column one ("Suite." or "Prefix/Suite/0.  # TypeParam = int"); test lines are indented.
        if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
            set(suite "${CMAKE_MATCH_1}")
            if(suite MATCHES "(^|/)DISABLED_")
                continue()
            endif()
            string(APPEND script "add_test([==[${suite}]==] [==[${executable}]==] [==[--gtest_filter=${suite}.*]==])\n")
            string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${timeout} "
                                 "ENVIRONMENT [==[${environment}]==])\n")
        endif()
    endforeach()
    file(WRITE "${list_file}" "${script}")
endfunction()
