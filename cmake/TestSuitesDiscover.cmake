# Run by ctest: lists the suites of a GoogleTest executable and writes one add_test per group of suites.

function(brivant_write_test_suites executable list_file timeout environment suites_per_process long_suites)
    execute_process(COMMAND "${executable}" --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE result
                    ERROR_VARIABLE errors TIMEOUT 120)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${errors}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    foreach(line IN LISTS lines)
        # Suite lines start in column one ("Suite." or "Prefix/Suite/0.  # TypeParam = int"); test lines are indented.
        if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
            set(suite "${CMAKE_MATCH_1}")
            if(NOT suite MATCHES "(^|/)DISABLED_")
                list(APPEND suites "${suite}")
            endif()
        endif()
    endforeach()

    set(script "")
    # A long suite runs alone and is started first, so that it does not end the run alone on a machine of few cores.
    foreach(suite IN LISTS long_suites)
        list(FIND suites "${suite}" found)
        if(found GREATER_EQUAL 0)
            list(REMOVE_AT suites ${found})
            string(APPEND script "add_test([==[${suite}]==] [==[${executable}]==] [==[--gtest_filter=${suite}.*]==])\n")
            string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${timeout} COST 1000 "
                                 "ENVIRONMENT [==[${environment}]==])\n")
        endif()
    endforeach()
    list(LENGTH suites count)
    set(first 0)
    while(first LESS count)
        list(SUBLIST suites ${first} ${suites_per_process} group)
        list(LENGTH group size)
        math(EXPR first "${first} + ${size}")
        # The test's name lists its suites, so `ctest -R <suite>` still finds it.
        list(JOIN group "+" name)
        list(TRANSFORM group APPEND ".*")
        list(JOIN group ":" filter)
        math(EXPR group_timeout "${timeout} * ${size}")
        string(APPEND script "add_test([==[${name}]==] [==[${executable}]==] [==[--gtest_filter=${filter}]==])\n")
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${group_timeout} "
                             "ENVIRONMENT [==[${environment}]==])\n")
    endwhile()
    file(WRITE "${list_file}" "${script}")
endfunction()
